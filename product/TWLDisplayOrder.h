#pragma once

#include "framework/processor/QelLanguage.h"

#include <cstdint>
#include <vector>

// The parameter at each display position; the inverse of
// ParamDescriptor::displayOrder (both are written out and must agree).
static const std::vector<int32_t> parametersInDisplayOrder{
    1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 0, 14, 15, 18, 19, 13, 16, 17, 20, 21, 22,
};

// The product's languages in the order of the language menu.
static const std::vector<QelLanguage::Language> supportedLanguages{
    QelLanguage::English, QelLanguage::Spanish, QelLanguage::Portuguese, QelLanguage::French,
    QelLanguage::Italian, QelLanguage::Arabic,  QelLanguage::Korean,     QelLanguage::Japanese,
    QelLanguage::ChineseSimplified, QelLanguage::ChineseTraditional,
};

// Every language the framework knows, in the order in which a stored
// Language preference is matched.
static const std::vector<QelLanguage::Language> allLanguages{
    QelLanguage::English, QelLanguage::Spanish,           QelLanguage::Portuguese,
    QelLanguage::French,  QelLanguage::Italian,           QelLanguage::Korean,
    QelLanguage::Japanese, QelLanguage::Arabic,           QelLanguage::Hebrew,
    QelLanguage::ChineseSimplified, QelLanguage::ChineseTraditional, QelLanguage::Asemic,
    QelLanguage::None,
};
