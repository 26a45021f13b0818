// Dates in configuration-file headers and folder index files: "yyyy-mm-dd"
// at midnight, else "yyyy-mm-dd hh:nn:ss"; milliseconds are not kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/date_time.h"

namespace corvela {

std::u16string ConfigDateToText(TDateTime value);

// The written forms, surrounding blanks ignored; the time may also omit its
// seconds or carry milliseconds. Nothing when either part cannot be read, so
// that the caller's default applies.
std::optional<TDateTime> ConfigTextToDate(std::u16string_view text);

}  // namespace corvela
