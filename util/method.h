// A handler bound to its object: a plain code pointer plus the object.
//
// Handler lists are edited by value ("remove this handler of that object"),
// so two handlers must compare equal exactly when both their code and their
// object do. A std::function cannot be compared; a method can. Binding gives
// one code pointer per member function, so binding the same member of the
// same object twice gives equal methods.
#pragma once

#include <cstdint>
#include <type_traits>

namespace corvela {

template <class Signature>
struct TMethod;

template <class R, class... Args>
struct TMethod<R(Args...)> {
  R (*Code)(void* object, Args... args) = nullptr;
  void* Data = nullptr;

  R operator()(Args... args) const { return Code(Data, args...); }
  bool operator==(const TMethod&) const = default;
};

namespace method_detail {

// Passes a value on as the member's declared parameter type; pointer-sized
// integers become pointers and back unchanged.
template <class To, class From>
To Pass(From&& value) {
  if constexpr (std::is_pointer_v<To> && std::is_integral_v<std::remove_cvref_t<From>>)
    return reinterpret_cast<To>(value);
  else if constexpr (std::is_integral_v<To> && std::is_pointer_v<std::remove_cvref_t<From>>)
    return static_cast<To>(reinterpret_cast<std::intptr_t>(value));
  else
    return static_cast<To>(value);
}

template <class R, class C, class MR, class... Declared, class... Args>
R Call(MR (C::*member)(Declared...), void* object, Args&&... args) {
  static_assert(sizeof...(Declared) == sizeof...(Args), "the member takes another number of parameters");
  return static_cast<R>((static_cast<C*>(object)->*member)(Pass<Declared>(static_cast<Args&&>(args))...));
}

template <class M>
struct TMemberClass;
template <class C, class R, class... Declared>
struct TMemberClass<R (C::*)(Declared...)> {
  using Type = C;
};

template <class Signature, auto Member>
struct TThunk;

template <class R, class... Args, auto Member>
struct TThunk<R(Args...), Member> {
  static R Code(void* object, Args... args) { return Call<R>(Member, object, static_cast<Args&&>(args)...); }
};

}  // namespace method_detail

// `Member` of `object` as a method of `Signature`; its parameters may be
// declared as any types that the signature's values pass on to.
template <class Signature, auto Member, class C>
TMethod<Signature> BindMethod(C& object) {
  // The object as the class that declares the member, which is what the
  // code casts it back to.
  using Owner = typename method_detail::TMemberClass<decltype(Member)>::Type;
  return {&method_detail::TThunk<Signature, Member>::Code, static_cast<Owner*>(&object)};
}

}  // namespace corvela
