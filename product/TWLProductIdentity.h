#pragma once

#include <string>
#include <vector>

// The product's identity. These values end up in hosts' projects, saved
// states, preset files and user preferences: they must never change.
// Per source file copies, built at load.

static const std::string productName = "Ondalis";

// Longest first, each shorter than the one before, for hosts with little room.
// Entry 0 is the full display name.
static const std::vector<std::string> displayNameVariants{
    "Twl Ondalis 3", "Ondalis 3", "Ondals 3", "Ondal 3", "Ondl 3", "OD 3", "OD3", "OD", "O",
};

static const std::string versionString = "3.15.0";

// Key of the product's object in the preset files.
static const std::string pluginCode = "OD3Q";

// Scope name of the product's preferences, older key of the preset files and
// prefix of the translations file name.
static const std::string productNumber = "0004";

// Reverse-DNS id of the maker's preferences shared by all its plug-ins; the
// product's own domain is this followed by "." and productNumber.
static const std::string makerPrefsDomain = "audio.tarnwell.plugins";

static const std::string makerWebHost = "www.tarnwell.audio";
static const std::string productPageUrl = "https://" + makerWebHost + "/ondalis";
static const std::string manualUrl = "https://" + makerWebHost + "/ondalis/manual/3.15";

// A clipboard text containing one of these (case-sensitive) may be a
// settings URL of this product.
static const std::vector<std::string> urlPathWords{"ondalis"};

static const std::string textFontPath = "/Library/Application Support/Tarnwell/.assets/.textv.1";
static const std::string textFont2Path = "/Library/Application Support/Tarnwell/.assets/.text2v.1";
static const std::string translationsPath = "/Library/Application Support/Tarnwell/v3.15.0/0004_i18n.gz";

// Uuid of the last recorded preset when a restored state names none.
static const std::string productUuid = "e5044f78-4fc5-4c45-a06b-e207ce4a8676";
