/*
 * Defines the default DeleteThis, which frees the object with delete through its virtual
 * destructor.
 */
#include "MvIUnKnownRef.h"

void MvIUnKnownRef::DeleteThis()
{
    delete this;
}
