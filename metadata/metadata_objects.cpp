/*
 * Keeps one lazily built set of empty metadata objects behind the accessors; the set is created on
 * the first accessor call or at module start, and destroyed together with the system defaults at
 * module stop.
 */
#include "metadata/metadata_objects.h"

#include <memory>

#include "metadata/item_metadata_manager.h"
#include "util/module_count.h"

namespace corvela {
namespace {

struct TEmptyObjects {
  TMetaFlagsAdapterUser FlagsAdapter{nullptr};
  TMetaFieldDef FieldDef{u""};
  TMetaFieldTmpl TemplateField{nullptr, u""};
  TMetaFieldDefs FieldDefs{TQXFrameType::ftRef};
  TMetaTemplate Template{nullptr, u""};
  // Declared after FieldDefs, so the address it takes already points at a built collection.
  TMetaTemplates Templates{TQXFrameType::ftRef, &FieldDefs};
};

TModuleCount gModule;
std::unique_ptr<TEmptyObjects> gEmpty;

TEmptyObjects& Empty() {
  if (!gEmpty) gEmpty = std::make_unique<TEmptyObjects>();
  return *gEmpty;
}

}  // namespace

TMetaFlagsAdapter& EmptyFlagsAdapter() { return Empty().FlagsAdapter; }
TMetaFieldDef& EmptyFieldDef() { return Empty().FieldDef; }
TMetaFieldTmpl& EmptyTemplateField() { return Empty().TemplateField; }
TMetaFieldDefs& EmptyFieldDefs() { return Empty().FieldDefs; }
TMetaTemplate& EmptyTemplate() { return Empty().Template; }
TMetaTemplates& EmptyTemplates() { return Empty().Templates; }

void StartMetaDataObjectsModule() {
  if (gModule.Start()) Empty();
}

void StopMetaDataObjectsModule() {
  if (!gModule.Stop()) return;
  FreeSystemDefaults();
  // References handed out before become invalid; a later accessor call builds a fresh set.
  gEmpty.reset();
}

}  // namespace corvela
