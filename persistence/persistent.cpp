/*
 * Builds a class's full property list: the parent's property pointers first, then pointers into
 * this class's own table FOwn.
 */
#include "persistence/persistent.h"

namespace corvela {

TClassInfo::TClassInfo(std::u16string className, const TClassInfo* parent, std::vector<TPropInfo> properties)
    : FClassName(std::move(className)), FOwn(std::move(properties)) {
  if (parent) FAll = parent->Properties();
  for (const TPropInfo& info : FOwn) FAll.push_back(&info);
}

}  // namespace corvela
