#include "framework/widgets/controls/QelIndexedControl.h"

#include "framework/processor/QelLanguage.h"
#include "framework/ui/drawing/QeDrawingJSON.h"

#include <string>

namespace
{
const nlohmann::json& member(const nlohmann::json& value, const std::string& key)
{
    static const nlohmann::json missing;
    if (!value.is_object())
        return missing;
    const auto found = value.find(key);
    return found == value.end() ? missing : *found;
}
} // namespace

void QelIndexedControl::loadValueDrawing(QeDrawingLayer& out, const std::shared_ptr<QeDrawingJSON>& drawing,
                                         unsigned parameterIndex, int valueIndex, int language, int colourScheme)
{
    out = {};
    if (!drawing || !drawing->document())
        return;
    if (language != 0)
        drawing->mergeTranslationsOnce();
    const auto document = drawing->document();
    const std::string code = language == 0 ? "en" : QelLanguage::languageCode(QelLanguage::Language(language));
    const nlohmann::json& entry = member(member(member(*document, "param-string-translations"),
                                                std::to_string(parameterIndex)),
                                         std::to_string(valueIndex));
    const bool hasCode = entry.is_object() && entry.contains(code);
    out = QeDrawingLayer::fromJSON(hasCode ? entry.at(code) : member(entry, "en"),
                                   colourScheme == 1 ? "dark" : "default", {});
}
