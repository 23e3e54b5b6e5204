#include "core/log.h"

int main()
{
    gf_openLog();
    gf_closeLog();
    return 0;
}
