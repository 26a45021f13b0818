// A compiled message catalogue in the MO form that GNU msgfmt writes: the
// translations of one text domain into one language.
//
// Only what a plural-free lookup needs is kept: an entry with plural forms
// is found by its singular text and gives its first translation; entries
// with a context, and the header entry, are left out. A catalogue whose
// header names a character set other than UTF-8 (or its ASCII subset) is
// refused, as its texts would come out garbled.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvela {

class TMessageCatalogue {
 public:
  // The largest catalogue accepted; real ones are a few hundred kilobytes.
  static constexpr size_t kMaxSize = 16 * 1024 * 1024;

  // Whether `bytes` start like a catalogue of either byte order.
  static bool HasMagic(std::string_view bytes);

  // The catalogue in `bytes`, or nothing when they are not a whole, sound
  // catalogue: every table and text must lie inside the bytes, so a
  // truncated or damaged file is refused as a whole, never read past its end.
  static std::optional<TMessageCatalogue> Parse(std::string_view bytes);

  // The translation of `text`; nothing when the catalogue has none (an empty
  // translation counts as none).
  std::optional<std::u16string> Find(std::u16string_view text) const;

  size_t Count() const { return FTranslations.size(); }

 private:
  TMessageCatalogue() = default;

  std::unordered_map<std::u16string, std::u16string> FTranslations;
};

}  // namespace corvela
