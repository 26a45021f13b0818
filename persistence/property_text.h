// Text forms of property values in the XML of persisted objects. Numbers
// always use "." whatever the user's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/date_time.h"

namespace corvela {

// Shortest general form with up to 15 significant digits: fixed point for
// magnitudes from 0.00001 below 1E15, else scientific ("1.5E-7", "1E20").
std::u16string FloatToText(double value);
// A number in either form; nothing when the text is not one.
std::optional<double> TextToFloat(std::u16string_view text);

// "yyyy-mm-ddThh:nn:ss.zzz"; the date alone when the time part is zero, the
// time alone when the date part is zero.
std::u16string DateTimeToText(TDateTime value);
// Any of the written forms; nothing when the text is none of them.
std::optional<TDateTime> TextToDateTime(std::u16string_view text);

// Decimal within the 32-bit range, or "$" / "0x" hexadecimal of at most 32
// bits (taken as the bit pattern, so "$FFFFFFFF" is -1).
std::optional<int32_t> TextToInt32(std::u16string_view text);
std::optional<int64_t> TextToInt64(std::u16string_view text);

}  // namespace corvela
