#include <gtest/gtest.h>

#include "Harness.h"
#include "Vcl.h"
