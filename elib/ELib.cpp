#include "elib/EARRAY.h"
