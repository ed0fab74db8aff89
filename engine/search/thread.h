// A search thread: owns its position copy, history tables and evaluation tables.
#pragma once

#include "eval/eval_tables.h"

namespace zel {

class SearchThread : public EvalTables {
public:
    virtual ~SearchThread() = default;
};

}  // namespace zel
