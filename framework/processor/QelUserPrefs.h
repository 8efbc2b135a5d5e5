#pragma once

// The eleven user preferences: read from the preferences store when an editor
// opens (missing or invalid values are repaired in memory and in the store),
// written when the user picks a choice. Nine live in the maker's global
// domain, shared by all its plug-ins; the advanced pane and the window size
// live in the product's domain.

#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelPrefsStore.h"

#include <cstdint>
#include <map>
#include <string>

class QelUserPrefs
{
public:
    enum class PrefScope : int32_t
    {
        global = 0,
        product = 1,
    };

    enum class Prefs : int32_t
    {
        AlwaysOpenAdvPane = 0,
        DarkMode = 1,
        Metering = 2,
        DoubleClickKeyEntry = 3,
        Scrolling = 4,
        Tooltips = 5,
        UIScale = 6,
        Language = 7,
        HoverMarkers = 8,
        Granularity = 9,
        GPUAcceleration = 10,
    };

    enum class Toggle : uint8_t
    {
        off = 0,
        on = 1,
    };
    enum class DarkModeValue : int32_t
    {
        off = 0,
        on = 1,
        automatic = 2,
    };
    enum class KeyEntryValue : int32_t
    {
        singleClick = 0,
        doubleClick = 1,
    };
    enum class GranularityValue : int32_t
    {
        standard = 0,
        coarse = 1,
    };
    enum class GPUValue : int32_t
    {
        reduced = 0,
        enabled = 1,
    };

    // Window sizes outside this range (percent) are repaired to 100: the
    // editor divides by the size and builds its window from it.
    static constexpr int minUIScalePercent = 10;
    static constexpr int maxUIScalePercent = 400;

    class PrefBase
    {
    public:
        virtual ~PrefBase() = default;
        virtual std::string getKey() const = 0;
        virtual std::string getName() const = 0;
        virtual std::string getCurrentValueText() const = 0;
        // The menu text of a value (its int form; Language: the enumerator).
        virtual std::string getValueText(int value) const = 0;
    };

    // StorageT: int, or std::string for Language.
    template <typename Tag, typename StorageT>
    class Pref : public PrefBase
    {
    public:
        virtual Tag getDefault() const = 0;
        // A stored value mapped to a valid one.
        virtual Tag validate(const StorageT& stored) const = 0;
        virtual StorageT toStorage(Tag value) const = 0;

        std::string getCurrentValueText() const override { return getValueText(int(value)); }

        void init(PrefScope prefScope, Prefs id, std::map<Prefs, PrefBase*>& registry);
        // Stores the value as given (unvalidated) and synchronises its domain.
        void set(Tag newValue);

        PrefScope scope = PrefScope::global;
        Tag value{};

    private:
        std::string domain() const;
        void readEntry(PrefType entry, bool globalFallback, Prefs id);
    };

    // Two-state preferences: 0 or 1, any non-zero value shows as on.
    class TogglePref : public Pref<Toggle, int>
    {
    public:
        Toggle validate(const int& stored) const override;
        int toStorage(Toggle v) const override { return int(v); }
        std::string getValueText(int v) const override { return v != 0 ? onText() : offText(); }

    protected:
        virtual std::string onText() const { return "Enabled"; }
        virtual std::string offText() const { return "Disabled"; }
    };

    class AlwaysOpenAdvPanePref : public TogglePref
    {
    public:
        std::string getKey() const override { return "AlwaysOpenAdvPane"; }
        std::string getName() const override { return "Advanced Pane"; }
        Toggle getDefault() const override { return Toggle::off; }

    protected:
        std::string onText() const override { return "Open in New Instances"; }
        std::string offText() const override { return "Closed in New Instances"; }
    };

    class MeteringPref : public TogglePref
    {
    public:
        std::string getKey() const override { return "Metering"; }
        std::string getName() const override { return "Enable Metering"; }
        Toggle getDefault() const override { return Toggle::on; }
    };

    class ScrollingPref : public TogglePref
    {
    public:
        std::string getKey() const override { return "Scrolling"; }
        std::string getName() const override { return "Enable Scroll Input"; }
        Toggle getDefault() const override { return Toggle::on; }
    };

    class TooltipsPref : public TogglePref
    {
    public:
        std::string getKey() const override { return "Tooltips"; }
        std::string getName() const override { return "Enable Tooltips"; }
        Toggle getDefault() const override { return Toggle::on; }
    };

    class HoverMarkersPref : public TogglePref
    {
    public:
        std::string getKey() const override { return "HoverMarkers"; }
        std::string getName() const override { return "Enable Hover Markers"; }
        Toggle getDefault() const override { return Toggle::on; }
    };

    class DarkModePref : public Pref<DarkModeValue, int>
    {
    public:
        std::string getKey() const override { return "DarkMode"; }
        std::string getName() const override { return "Dark Mode"; }
        std::string getValueText(int v) const override;
        DarkModeValue getDefault() const override { return DarkModeValue::automatic; }
        DarkModeValue validate(const int& stored) const override;
        int toStorage(DarkModeValue v) const override { return int(v); }
    };

    class DoubleClickKeyEntryPref : public Pref<KeyEntryValue, int>
    {
    public:
        std::string getKey() const override { return "DoubleClickKeyEntry"; }
        std::string getName() const override { return "Keyboard Focus"; }
        std::string getValueText(int v) const override { return v == 1 ? "Double-Click" : "Single-Click"; }
        KeyEntryValue getDefault() const override { return KeyEntryValue::singleClick; }
        KeyEntryValue validate(const int& stored) const override;
        int toStorage(KeyEntryValue v) const override { return int(v); }
    };

    class GranularityPref : public Pref<GranularityValue, int>
    {
    public:
        std::string getKey() const override { return "Granularity"; }
        std::string getName() const override { return "Control Granularity"; }
        std::string getValueText(int v) const override { return v == 1 ? "Coarse" : "Standard"; }
        GranularityValue getDefault() const override { return GranularityValue::standard; }
        GranularityValue validate(const int& stored) const override;
        int toStorage(GranularityValue v) const override { return int(v); }
    };

    class GPUAccelerationPref : public Pref<GPUValue, int>
    {
    public:
        std::string getKey() const override { return "GPUAcceleration"; }
        std::string getName() const override { return "GPU Acceleration"; }
        std::string getValueText(int v) const override { return v == 1 ? "Enabled" : "Reduced"; }
        GPUValue getDefault() const override { return GPUValue::enabled; }
        GPUValue validate(const int& stored) const override;
        int toStorage(GPUValue v) const override { return int(v); }
    };

    // Window size in percent.
    class UIScalePref : public Pref<int, int>
    {
    public:
        std::string getKey() const override { return "UIScale"; }
        std::string getName() const override { return "Window Size"; }
        // A label by size, then " (", the factor to one decimal, "x)".
        std::string getValueText(int v) const override;
        int getDefault() const override { return 100; }
        int validate(const int& stored) const override;
        int toStorage(int v) const override { return v; }
    };

    class LanguagePref : public Pref<QelLanguage::Language, std::string>
    {
    public:
        std::string getKey() const override { return "Language"; }
        std::string getName() const override { return "Language"; }
        std::string getValueText(int v) const override { return QelLanguage::languageName(QelLanguage::Language(v)); }
        QelLanguage::Language getDefault() const override { return QelLanguage::None; }
        // Exact, case-sensitive match of a stored name.
        QelLanguage::Language validate(const std::string& stored) const override;
        std::string toStorage(QelLanguage::Language v) const override { return QelLanguage::languageName(v); }
    };

    // Reads every preference from the store, repairing what is missing or
    // invalid, and fills the registry.
    QelUserPrefs();
    QelUserPrefs(const QelUserPrefs&) = delete;
    QelUserPrefs& operator=(const QelUserPrefs&) = delete;

    AlwaysOpenAdvPanePref alwaysOpenAdvPane;
    DarkModePref darkMode;
    LanguagePref language;
    MeteringPref metering;
    DoubleClickKeyEntryPref doubleClickKeyEntry;
    GPUAccelerationPref gpuAcceleration;
    ScrollingPref scrolling;
    TooltipsPref tooltips;
    GranularityPref granularity;
    UIScalePref uiScale;
    HoverMarkersPref hoverMarkers;
    std::map<Prefs, PrefBase*> registry; // non-owning: the members above
};
