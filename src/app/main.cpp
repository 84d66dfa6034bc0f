// Process entry: the toolkit's entry with the one application object.
#include "MvApplication.h"

wxIMPLEMENT_APP(MvApplication);
