/*
 * Loads the preferences through init, which reads an entry, validates it, writes back a repair or
 * default and registers the object; set writes a new choice through the same storage form. The
 * scope picks the domain for both directions. The constructor synchronises the two domains before
 * the first init, because each init reads from them at once.
 */
#include "framework/processor/QelUserPrefs.h"

#include "product/TWLDisplayOrder.h"
#include "product/TWLProductIdentity.h"

#include <cmath>
#include <cstdio>

namespace
{
// The pointer is never read. Its type selects the overload from StorageT, since overloads cannot
// differ by return type alone.
int readStored(PrefType& entry, const int*)
{
    return entry.getInt();
}
std::string readStored(PrefType& entry, const std::string*)
{
    return entry.getString();
}
void writeStored(PrefType& entry, int value)
{
    entry.setInt(value);
}
void writeStored(PrefType& entry, const std::string& value)
{
    entry.setString(value);
}

// Compared as unsigned, so negative values are out of range too.
bool inRange(int stored, unsigned highest)
{
    // A stored -1 converts to 4294967295, far above the limits of 1 and 2 used below.
    return unsigned(stored) <= highest;
}
} // namespace

template <typename Tag, typename StorageT>
std::string QelUserPrefs::Pref<Tag, StorageT>::domain() const
{
    return makePrefsAppId(scope == PrefScope::product ? productNumber : std::string());
}

template <typename Tag, typename StorageT>
void QelUserPrefs::Pref<Tag, StorageT>::readEntry(PrefType entry, bool globalFallback, Prefs id)
{
    const StorageT stored = readStored(entry, static_cast<const StorageT*>(nullptr));
    if (entry.found)
    {
        value = validate(stored);
        // Comparing storage forms detects a repair: a stored dark mode of 7 validates to
        // automatic, whose form is 2, so 2 is written. A valid entry causes no write.
        const StorageT repaired = toStorage(value);
        // A repair always goes to the preference's own domain, also when the
        // value came from the global one.
        if (repaired != stored)
        {
            PrefType own(domain(), getKey());
            writeStored(own, repaired);
        }
        return;
    }
    // Only the advanced pane falls back to the maker-wide value.
    if (globalFallback && id == Prefs::AlwaysOpenAdvPane && scope == PrefScope::product)
    {
        // Passing false ends the recursion after one step. A valid global value is used without
        // being copied to the product's domain, so a later change of it still reaches products
        // that have no entry of their own.
        readEntry(PrefType(makePrefsAppId(""), getKey()), false, id);
        return;
    }
    // Writing the default means the next read finds an entry. It goes to the preference's own
    // domain even when the global one was searched last.
    value = getDefault();
    PrefType own(domain(), getKey());
    writeStored(own, toStorage(value));
}

template <typename Tag, typename StorageT>
void QelUserPrefs::Pref<Tag, StorageT>::init(PrefScope prefScope, Prefs id, std::map<Prefs, PrefBase*>& registry)
{
    // The scope comes first because domain() depends on it.
    scope = prefScope;
    readEntry(PrefType(domain(), getKey()), true, id);
    registry[id] = this;
    // Follows readEntry so that a repair or default written there is included.
    synchronizePrefs(domain());
}

template <typename Tag, typename StorageT>
void QelUserPrefs::Pref<Tag, StorageT>::set(Tag newValue)
{
    // A window size of 500 set here is held and stored as 500; the next construction that reads it
    // turns it into 100.
    value = newValue;
    PrefType entry(domain(), getKey());
    writeStored(entry, toStorage(value));
    synchronizePrefs(domain());
}

// The member definitions are in this .cpp, so each pair of types a preference class derives from
// must be instantiated here; a missing pair shows up as a link error.
template class QelUserPrefs::Pref<QelUserPrefs::Toggle, int>;
template class QelUserPrefs::Pref<QelUserPrefs::DarkModeValue, int>;
template class QelUserPrefs::Pref<QelUserPrefs::KeyEntryValue, int>;
template class QelUserPrefs::Pref<QelUserPrefs::GranularityValue, int>;
template class QelUserPrefs::Pref<QelUserPrefs::GPUValue, int>;
template class QelUserPrefs::Pref<int, int>;
template class QelUserPrefs::Pref<QelLanguage::Language, std::string>;

QelUserPrefs::Toggle QelUserPrefs::TogglePref::validate(const int& stored) const
{
    // A stored 2 gives the preference's own default: off for the advanced pane, on for the other
    // toggles.
    return inRange(stored, 1) ? Toggle(stored) : getDefault();
}

std::string QelUserPrefs::DarkModePref::getValueText(int v) const
{
    return v == 0 ? "Off" : v == 2 ? "Auto" : "On";
}

QelUserPrefs::DarkModeValue QelUserPrefs::DarkModePref::validate(const int& stored) const
{
    return inRange(stored, 2) ? DarkModeValue(stored) : getDefault();
}

QelUserPrefs::KeyEntryValue QelUserPrefs::DoubleClickKeyEntryPref::validate(const int& stored) const
{
    return inRange(stored, 1) ? KeyEntryValue(stored) : getDefault();
}

QelUserPrefs::GranularityValue QelUserPrefs::GranularityPref::validate(const int& stored) const
{
    return inRange(stored, 1) ? GranularityValue(stored) : getDefault();
}

QelUserPrefs::GPUValue QelUserPrefs::GPUAccelerationPref::validate(const int& stored) const
{
    return inRange(stored, 1) ? GPUValue(stored) : getDefault();
}

std::string QelUserPrefs::UIScalePref::getValueText(int v) const
{
    // Labels match exact sizes only, so 110 reads "Custom (1.1x)".
    const char* label = v == 80    ? "Small"
                        : v == 100 ? "Standard"
                        : v == 120 ? "Large"
                        : v == 140 ? "Extra Large"
                        : v == 200 ? "XXL"
                                   : "Custom";
    // Tenths of the factor, halves away from zero.
    const double tenths = std::round(double(v) / 10.0);
    // Rounding before printing settles the halves: 125 becomes 12.5, then 13, and prints as 1.3,
    // where %.1f on 1.25 itself would round to even and print 1.2.
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.1f", tenths / 10.0);
    return std::string(label) + " (" + factor + "x)";
}

int QelUserPrefs::UIScalePref::validate(const int& stored) const
{
    // Both bounds are inclusive: 10 and 400 pass, 9 and 401 become 100.
    return stored >= minUIScalePercent && stored <= maxUIScalePercent ? stored : getDefault();
}

QelLanguage::Language QelUserPrefs::LanguagePref::validate(const std::string& stored) const
{
    for (QelLanguage::Language candidate : allLanguages)
        if (stored == QelLanguage::languageName(candidate))
            return candidate;
    return getDefault();
}

QelUserPrefs::QelUserPrefs()
{
    // Another instance, in this process or another, may have changed the
    // files since this process last read them: every construction starts
    // from what the files hold now.
    synchronizePrefs(makePrefsAppId(productNumber));
    synchronizePrefs(makePrefsAppId(""));
    // The registry is a map keyed by Prefs, so the order of these calls does not affect the order
    // in which it is iterated.
    alwaysOpenAdvPane.init(PrefScope::product, Prefs::AlwaysOpenAdvPane, registry);
    darkMode.init(PrefScope::global, Prefs::DarkMode, registry);
    doubleClickKeyEntry.init(PrefScope::global, Prefs::DoubleClickKeyEntry, registry);
    gpuAcceleration.init(PrefScope::global, Prefs::GPUAcceleration, registry);
    language.init(PrefScope::global, Prefs::Language, registry);
    metering.init(PrefScope::global, Prefs::Metering, registry);
    scrolling.init(PrefScope::global, Prefs::Scrolling, registry);
    tooltips.init(PrefScope::global, Prefs::Tooltips, registry);
    uiScale.init(PrefScope::product, Prefs::UIScale, registry);
    hoverMarkers.init(PrefScope::global, Prefs::HoverMarkers, registry);
    granularity.init(PrefScope::global, Prefs::Granularity, registry);
}
