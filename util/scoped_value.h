// A variable set for the life of a scope and given back its old value
// however the scope is left.
#pragma once

namespace corvela {

template <class T>
class TScopedValue {
 public:
  TScopedValue(T& target, T value) : FTarget(target), FSaved(target) { FTarget = value; }
  ~TScopedValue() { FTarget = FSaved; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

}  // namespace corvela
