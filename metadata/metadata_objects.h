// The shared empty metadata objects: what lookups that find nothing answer,
// so that callers never receive nothing. They exist from the module's
// start-up (or their first use) until its shut-down.
#pragma once

namespace corvela {

class TMetaFlagsAdapter;
class TMetaFieldDef;
class TMetaFieldTmpl;
class TMetaFieldDefs;
class TMetaTemplate;
class TMetaTemplates;

// Without texts.
TMetaFlagsAdapter& EmptyFlagsAdapter();
// No name, type ftString.
TMetaFieldDef& EmptyFieldDef();
// No owner, no name.
TMetaFieldTmpl& EmptyTemplateField();
// Of kind ftRef.
TMetaFieldDefs& EmptyFieldDefs();
// No owner, no name.
TMetaTemplate& EmptyTemplate();
// Of kind ftRef.
TMetaTemplates& EmptyTemplates();

// Creates the shared empty objects; the shut-down frees them and the
// system-defaults manager.
void StartMetaDataObjectsModule();
void StopMetaDataObjectsModule();

}  // namespace corvela
