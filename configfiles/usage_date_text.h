// The "LastUse" dates of usage data: "yyyy-mm-ddThh:nn:ss.zzz", milliseconds
// included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/date_time.h"

namespace corvela {

std::u16string UsageDateToText(TDateTime value);

// The date before the first "T" (the whole text when it has a "-" and no
// "T"), the time after it; each part may be missing: no date is day zero,
// no time is midnight. The time needs its seconds, the milliseconds after a
// "." are optional. Nothing when any number cannot be read or is out of
// range.
std::optional<TDateTime> UsageTextToDate(std::u16string_view text);

}  // namespace corvela
