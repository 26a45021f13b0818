// A settings object of 100 properties saved and loaded through the whole
// path (object, XML, enciphered file, object), next to the bare storage
// round trip of the same bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "persistence/custom_config.h"
#include "persistence/storage.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

// 40 texts, 40 integers, 20 Booleans, declared the way settings classes do,
// but generated, as a hundred hand-written lines would say nothing more.
class TBenchConfig : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string GetRootName() const override { return u"QXBench"; }
  std::array<std::u16string, 40> Texts;
  // Numbers and Flags are value-initialised to zero and false; Texts start empty.
  std::array<int32_t, 40> Numbers{};
  std::array<bool, 20> Flags{};
};

// Builds one property bound to element `index` of a member array, named prefix plus the decimal
// index, for example u"Number" and 7 give u"Number7". Get widens non-text values to int64_t; Set
// narrows them back.
template <class T, size_t N>
TPropInfo Element(TPropKind kind, const char16_t* prefix, size_t index, std::array<T, N> TBenchConfig::*array,
                  int32_t def) {
  TPropInfo info{prefix + NativeToWide(std::to_string(index)), kind, def, nullptr, nullptr, nullptr};
  // Captures the member pointer and index by value, so each property stays bound to its own
  // element after Element returns.
  info.Get = [array, index](TPersistent& o) -> TPropValue {
    const T& value = (static_cast<TBenchConfig&>(o).*array)[index];
    if constexpr (std::is_same_v<T, std::u16string>) return value;
    else return static_cast<int64_t>(value);
  };
  info.Set = [array, index](TPersistent& o, const TPropValue& v) {
    T& value = (static_cast<TBenchConfig&>(o).*array)[index];
    // std::get throws std::bad_variant_access when the value holds the other alternative.
    if constexpr (std::is_same_v<T, std::u16string>) value = std::get<std::u16string>(v);
    else if constexpr (std::is_same_v<T, bool>) value = std::get<int64_t>(v) == 1;
    else value = static_cast<T>(std::get<int64_t>(v));
  };
  return info;
}

const TClassInfo& TBenchConfig::StaticClassInfo() {
  // Built once on first call. Order is 40 texts, 40 numbers, 20 flags, 100 properties in all,
  // chained to the parent's class info.
  static const TClassInfo info = [] {
    std::vector<TPropInfo> properties;
    for (size_t i = 0; i < 40; ++i) properties.push_back(Element(TPropKind::pkString, u"Text", i, &TBenchConfig::Texts, 0));
    for (size_t i = 0; i < 40; ++i)
      properties.push_back(Element(TPropKind::pkInteger, u"Number", i, &TBenchConfig::Numbers, kNoDefault));
    for (size_t i = 0; i < 20; ++i) properties.push_back(Element(TPropKind::pkBoolean, u"Flag", i, &TBenchConfig::Flags, 0));
    return TClassInfo(u"TBenchConfig", &TQXCustomConfig::StaticClassInfo(), std::move(properties));
  }();
  return info;
}

std::u16string BenchFile() {
  return NativeToWide((std::filesystem::temp_directory_path() / "corvela-settings-bench.dat").string());
}

TBenchConfig FilledConfig() {
  TBenchConfig config;
  // Index 3 gives a text ending in u"/3"; Numbers[i] is i * 1000 + 7, so Numbers[39] is 39007;
  // even Flags are true.
  for (size_t i = 0; i < config.Texts.size(); ++i) config.Texts[i] = u"http://service.example/path/" + NativeToWide(std::to_string(i));
  for (size_t i = 0; i < config.Numbers.size(); ++i) config.Numbers[i] = static_cast<int32_t>(i * 1000 + 7);
  for (size_t i = 0; i < config.Flags.size(); ++i) config.Flags[i] = i % 2 == 0;
  return config;
}

void BM_SettingsSaveLoad(benchmark::State& state) {
  TBenchConfig config = FilledConfig();
  const std::u16string file = BenchFile();
  // Each iteration saves the whole object and loads into a freshly built one, so construction is
  // part of the timed load.
  for (auto _ : state) {
    config.SaveToFile(file);
    TBenchConfig loaded;
    loaded.LoadFromFile(file);
    benchmark::DoNotOptimize(loaded.Numbers[39]);
  }
}

void BM_BareStorageRoundTrip(benchmark::State& state) {
  TBenchConfig config = FilledConfig();
  const std::u16string file = BenchFile();
  // Saved once, untimed, to obtain the stored bytes; the loop then writes and reads exactly those
  // bytes, timing only the storage layer.
  config.SaveToFile(file);
  std::string bytes;
  ReadDataFile(file, bytes, true);
  state.counters["xml_bytes"] = static_cast<double>(bytes.size());
  for (auto _ : state) {
    WriteDataFile(file, bytes, true);
    std::string back;
    ReadDataFile(file, back, true);
    benchmark::DoNotOptimize(back);
  }
}

// Registration order is run order: the bare round trip runs first.
BENCHMARK(BM_BareStorageRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsSaveLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main with the default console reporter, so no ratios are printed here.
BENCHMARK_MAIN();
