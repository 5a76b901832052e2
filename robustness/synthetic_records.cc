#include "synthetic_records.h"
