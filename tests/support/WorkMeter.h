#pragma once
// Counts the virtual-machine steps of every statement the program's connection runs: a measure
// of the database work an action does that does not depend on the machine's speed, so a test
// can tell work that grows with the square of the rows from work that grows with their count.
#include <cstdint>
#include <functional>

#include <sqlite3.h>

#include "storage/Db.h"

namespace testsupport {

class WorkMeter {
public:
    WorkMeter() { sqlite3_trace_v2(storage::DbHandle(), SQLITE_TRACE_PROFILE, &WorkMeter::Profile, this); }
    ~WorkMeter() { sqlite3_trace_v2(storage::DbHandle(), 0, nullptr, nullptr); }
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;

    // The steps counted since the last call, and the count starts again.
    int64_t Take()
    {
        const int64_t steps = steps_;
        steps_ = 0;
        return steps;
    }

    // The steps of the statements `action` runs.
    int64_t Of(const std::function<void()>& action)
    {
        Take();
        action();
        return Take();
    }

private:
    static int Profile(unsigned, void* context, void* statement, void*)
    {
        static_cast<WorkMeter*>(context)->steps_ +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    int64_t steps_ = 0;
};

} // namespace testsupport
