/*
 * Deletes through a virtual call, so a subclass may choose how its object goes away.
 */
#include "MvRefCount.h"

void MvRefCount::DeleteThis()
{
    delete this;
}
