#include "EngineTuning.h"

namespace {

TEngineTuning current;

} // namespace

const TEngineTuning& EngineTuning() noexcept
{
    return current;
}

TEngineTuningScope::TEngineTuningScope(const TEngineTuning& tuning) noexcept : FSaved(current)
{
    current = tuning;
}

TEngineTuningScope::~TEngineTuningScope()
{
    current = FSaved;
}
