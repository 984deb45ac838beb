#pragma once
// Another program that holds the whole database (BEGIN EXCLUSIVE in a second connection): the
// program's connection cannot even read it until the holder is released.
#include "tests/support/OtherProgramLock.h"

namespace admintest {

using ExclusiveLockHolder = testsupport::OtherProgramLock;

} // namespace admintest
