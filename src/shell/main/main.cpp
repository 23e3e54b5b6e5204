/*
 * Hands control to gf_corvaneMain and returns its result as exit code.
 */
#include "shell/entry.h"

int main()
{
    return gf_corvaneMain();
}
