#include "LineCollator.h"

#include "LineCollatorTables.h"

#include <cstdlib>
#include <mutex>
#include <utility>

TLineCollator::TLineCollator(std::unique_ptr<const TIcuLineCollator> icu,
                             std::unique_ptr<const TCollationTables> tables)
    : FIcu(std::move(icu)), FTables(std::move(tables))
{
}

void TLineCollator::PrepareElementsAhead() const noexcept
{
    // Lines the tables leave, and the tables' own pages above the first
    // ones, go through element iterators; most large runs meet one. Without
    // a thread to spare they are prepared when first needed.
    try {
        const std::lock_guard<std::mutex> guard(FPrepareLock);
        if (!std::exchange(FPrepareAsked, true))
            FPreparing = std::thread([icu = FIcu.get()] { icu->PrepareElements(); });
    } catch (...) {
    }
}

TLineCollator::~TLineCollator()
{
    if (FPreparing.joinable())
        FPreparing.join();
}

std::shared_ptr<const TLineCollator> TLineCollator::Create(std::string_view locale)
{
    auto icu = std::make_unique<const TIcuLineCollator>(locale);
    std::unique_ptr<const TCollationTables> tables;
    try {
        tables = TCollationTables::Make(*icu);
    } catch (...) {
        // The tables only save time: without them every line goes through
        // ICU.
    }
    return std::make_shared<const TLineCollator>(std::move(icu), std::move(tables));
}

std::string TLineCollator::LocaleFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const std::string_view name(value);
            return std::string(name.substr(0, name.find_first_of(".@")));
        }
    }
    return {};
}

std::shared_ptr<const TLineCollator> TLineCollator::UserDefault()
{
    // Not std::call_once: it rests on pthread_once, and whether an exception
    // thrown by its function (out of memory) may pass through depends on the
    // C library and the unwinder. Under a mutex a failed creation leaves
    // nothing behind and is tried again on the next call.
    static std::mutex lock;
    static std::shared_ptr<const TLineCollator> collator;
    const std::lock_guard<std::mutex> guard(lock);
    if (!collator)
        collator = Create(LocaleFromEnvironment());
    return collator;
}

bool TLineCollator::Same(std::string_view a, std::string_view b) const
{
    if (a == b)
        return true;
    if (FTables)
        if (const auto same = FTables->SameByClasses(a, b))
            return *same;
    return FIcu->Same(a, b);
}

void TLineCollator::SortKey(std::string_view line, std::string& key) const
{
    FIcu->SortKey(line, key);
}

bool TLineCollator::LeadingPrimaries(std::string_view line, unsigned count, std::uint64_t& folded) const noexcept
{
    return FTables && FTables->LeadingPrimaries(line, count, folded);
}

std::uint64_t TLineCollator::LineHash(std::string_view line) const
{
    THasher hasher(*this);
    return hasher.Hash(line);
}

TLineCollator::THasher::THasher(const TLineCollator& collator) : FTables(collator.FTables.get()), FIcu(*collator.FIcu)
{
}

std::uint64_t TLineCollator::THasher::Hash(std::string_view line)
{
    std::uint64_t hash;
    if (FTables && FTables->Hash(line, hash))
        return hash;
    return FIcu.Hash(line);
}
