#pragma once
// Saving what was learned at the park airport (options, half-hours, coupled callsigns, widened
// stands) and the parking settings changed there, into the airport's learned file
// (g_parkApfInfo.learnedPath, where the next load reads). Called once when static parking at the
// airport ends, before the stand list is cleared.

// Writes the learned file and reports on the status line "<time> \"<path>\" saved with <n>
// updates ..." or "<time> saving \"<path>\" did not succeed"; never throws. Afterwards
// g_apfUpdates is 0 and g_apfParametersChanged is clear.
void lf_saveParkAirportFile();
