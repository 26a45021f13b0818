// Persistent objects and their published properties.
//
// A persisted class lists its published properties once, in declaration
// order, in a static table; the XML writer and reader (xml_persist.h) work
// from that table alone. Declaring a property is one line:
//
//   const TClassInfo& TQXConfigSys::StaticClassInfo() {
//     static const TClassInfo info(u"TQXConfigSys", &TQXCustomConfig::StaticClassInfo(), {
//         Int(u"CfgFilesRevision", &TQXConfigSys::CfgFilesRevision, 0),
//         Str(u"LangCode", &TQXConfigSys::LangCode),
//         Int(u"LocaleID", &TQXConfigSys::LocaleID),            // no declared default
//         Bool(u"SelfFirst", &TQXConfigSys::SelfFirst),
//         Bool(u"Flag", Accessors(&T::GetFlag, &T::SetFlag), true),
//     });
//     return info;
//   }
//
// A property is reached through a data member or a getter/setter pair; the
// optional last argument of the ordinal kinds is the declared default.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvela {

class TPersistent;

enum class TPropKind { pkInteger, pkChar, pkBoolean, pkEnum, pkSet, pkFloat, pkDateTime, pkInt64, pkString, pkObject };

// Identifiers of an enumeration type, by ordinal value.
struct TEnumType {
  std::vector<std::u16string> Names;
};

// The value of a property in the form of its kind: ordinal kinds as the
// ordinal, floating point and date/time as double, 64-bit integers, text,
// and the object a property holds (may be null).
using TPropValue = std::variant<int64_t, double, std::u16string, TPersistent*>;

// An ordinal's declared default; none is kept as this marker, which is
// also what a missing element without default reads as.
inline constexpr int32_t kNoDefault = INT32_MIN;

struct TPropInfo {
  std::u16string Name;
  TPropKind Kind;
  int32_t Default = kNoDefault;
  const TEnumType* Enum = nullptr;  // enumerations and sets
  std::function<TPropValue(TPersistent&)> Get;
  std::function<void(TPersistent&, const TPropValue&)> Set;  // empty for object properties
};

class TClassInfo {
 public:
  TClassInfo(std::u16string className, const TClassInfo* parent, std::vector<TPropInfo> properties);

  const std::u16string& ClassName() const { return FClassName; }
  // Inherited properties first, then this class's own, each in declaration order.
  const std::vector<const TPropInfo*>& Properties() const { return FAll; }

 private:
  std::u16string FClassName;
  std::vector<TPropInfo> FOwn;
  std::vector<const TPropInfo*> FAll;
};

// Base of every object persisted through its published properties.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const TClassInfo& ClassInfo() const = 0;
  const std::u16string& ClassName() const { return ClassInfo().ClassName(); }
};

// Declares StaticClassInfo() and the ClassInfo() override of a persisted class.
#define QX_PERSISTENT_CLASS()                        \
 public:                                             \
  static const ::corvela::TClassInfo& StaticClassInfo(); \
  const ::corvela::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// ---- Declaring properties -------------------------------------------------

// A getter/setter pair of class C for values of type T.
template <class C, class T, class S>
struct TAccessors {
  T (C::*Getter)() const;
  void (C::*Setter)(S);
};

template <class C, class T, class S>
TAccessors<C, T, S> Accessors(T (C::*getter)() const, void (C::*setter)(S)) {
  return {getter, setter};
}

namespace prop_detail {

template <class C, class T>
std::function<T(TPersistent&)> Reader(T C::*member) {
  return [member](TPersistent& object) { return static_cast<C&>(object).*member; };
}
template <class C, class T, class S>
std::function<std::remove_cvref_t<T>(TPersistent&)> Reader(TAccessors<C, T, S> a) {
  return [a](TPersistent& object) -> std::remove_cvref_t<T> { return (static_cast<C&>(object).*a.Getter)(); };
}
template <class C, class T>
std::function<void(TPersistent&, T)> Writer(T C::*member) {
  return [member](TPersistent& object, T value) { static_cast<C&>(object).*member = std::move(value); };
}
template <class C, class T, class S>
std::function<void(TPersistent&, std::remove_cvref_t<T>)> Writer(TAccessors<C, T, S> a) {
  return [a](TPersistent& object, std::remove_cvref_t<T> value) {
    (static_cast<C&>(object).*a.Setter)(std::move(value));
  };
}

// The value type a property is read and written as; a getter may return a
// reference, the value is still copied.
template <class T>
struct TValueOf;
template <class C, class T>
struct TValueOf<T C::*> {
  using Type = T;
};
template <class C, class T, class S>
struct TValueOf<TAccessors<C, T, S>> {
  using Type = std::remove_cvref_t<T>;
};
template <class A>
using ValueOf = typename TValueOf<A>::Type;

// An ordinal property of any integral or enumeration type.
template <class A>
TPropInfo Ordinal(std::u16string_view name, TPropKind kind, A access, int32_t def, const TEnumType* type) {
  using T = ValueOf<A>;
  auto read = Reader(access);
  auto write = Writer(access);
  TPropInfo info{std::u16string(name), kind, def, type, nullptr, nullptr};
  info.Get = [read](TPersistent& o) -> TPropValue {
    if constexpr (std::is_enum_v<T>) return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(read(o)));
    else return static_cast<int64_t>(read(o));
  };
  info.Set = [write](TPersistent& o, const TPropValue& v) {
    const int64_t ordinal = std::get<int64_t>(v);
    if constexpr (std::is_same_v<T, bool>) write(o, ordinal == 1);
    else if constexpr (std::is_enum_v<T>) write(o, static_cast<T>(static_cast<std::underlying_type_t<T>>(ordinal)));
    else write(o, static_cast<T>(ordinal));
  };
  return info;
}

template <class A, class V>
TPropInfo Plain(std::u16string_view name, TPropKind kind, A access) {
  auto read = Reader(access);
  auto write = Writer(access);
  TPropInfo info{std::u16string(name), kind, 0, nullptr, nullptr, nullptr};
  info.Get = [read](TPersistent& o) -> TPropValue { return V(read(o)); };
  info.Set = [write](TPersistent& o, const TPropValue& v) { write(o, std::get<V>(v)); };
  return info;
}

}  // namespace prop_detail

// Signed or unsigned 32-bit integer (colours too).
template <class A>
TPropInfo Int(std::u16string_view name, A access, int32_t def = kNoDefault) {
  static_assert(std::is_integral_v<prop_detail::ValueOf<A>> && sizeof(prop_detail::ValueOf<A>) == 4);
  return prop_detail::Ordinal(name, TPropKind::pkInteger, access, def, nullptr);
}
template <class A>
TPropInfo Char(std::u16string_view name, A access, int32_t def = kNoDefault) {
  return prop_detail::Ordinal(name, TPropKind::pkChar, access, def, nullptr);
}
template <class A>
TPropInfo Bool(std::u16string_view name, A access, int32_t def = kNoDefault) {
  static_assert(std::is_same_v<prop_detail::ValueOf<A>, bool>);
  return prop_detail::Ordinal(name, TPropKind::pkBoolean, access, def, nullptr);
}
template <class A>
TPropInfo Enum(std::u16string_view name, A access, const TEnumType& type, int32_t def = kNoDefault) {
  return prop_detail::Ordinal(name, TPropKind::pkEnum, access, def, &type);
}
// A set: bit n of the integral value is the member of ordinal n of `type`.
template <class A>
TPropInfo Set(std::u16string_view name, A access, const TEnumType& type, int32_t def = kNoDefault) {
  return prop_detail::Ordinal(name, TPropKind::pkSet, access, def, &type);
}
template <class A>
TPropInfo Float(std::u16string_view name, A access) {
  return prop_detail::Plain<A, double>(name, TPropKind::pkFloat, access);
}
template <class A>
TPropInfo DateTime(std::u16string_view name, A access) {
  return prop_detail::Plain<A, double>(name, TPropKind::pkDateTime, access);
}
template <class A>
TPropInfo Int64(std::u16string_view name, A access) {
  return prop_detail::Plain<A, int64_t>(name, TPropKind::pkInt64, access);
}
template <class A>
TPropInfo Str(std::u16string_view name, A access) {
  return prop_detail::Plain<A, std::u16string>(name, TPropKind::pkString, access);
}

// An object owned by the declaring object: a member object or a
// std::unique_ptr to one. Loading reads into it and never replaces it.
template <class C, class O>
TPropInfo Object(std::u16string_view name, O C::*member) {
  TPropInfo info{std::u16string(name), TPropKind::pkObject, 0, nullptr, nullptr, nullptr};
  info.Get = [member](TPersistent& o) -> TPropValue {
    auto& held = static_cast<C&>(o).*member;
    if constexpr (std::is_base_of_v<TPersistent, O>) return static_cast<TPersistent*>(&held);
    else return static_cast<TPersistent*>(held.get());
  };
  return info;
}

}  // namespace corvela
