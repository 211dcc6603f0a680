/*
 * Returns the single Forms table, created on first use.
 */
#include "forms.h"

Forms &forms()
{
    static Forms instance;
    return instance;
}
