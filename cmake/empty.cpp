// A subsystem whose sources are still to come.
