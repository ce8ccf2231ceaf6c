// SPDX-License-Identifier: MIT
// GNOME's shortcut settings through GIO's GSettings, the store GNOME Shell and gnome-settings-daemon watch.
#include "gnome_shortcut_rules.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace hotkeys::gnome {

namespace {

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
// The schema of each custom shortcut entry. It is relocatable, so each entry is opened at one of
// the paths listed in media-keys' custom-keybindings key.
constexpr const char* kCustomSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// The schemas whose keys GNOME grabs for itself.
constexpr const char* kDesktopSchemas[] = {
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.shell.keybindings",
    "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings",
    kMediaKeys,
};

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// Takes a g_malloc'd string, turns null into an empty string, and frees the original.
std::string takeString(gchar* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Copies a null-terminated string array, then frees it with g_strfreev. A null list gives an empty
// vector.
std::vector<std::string> takeStrv(gchar** list)
{
    std::vector<std::string> out;
    for (gchar** item = list; item && *item; ++item)
        out.emplace_back(*item);
    g_strfreev(list);
    return out;
}

// Looks the schema up recursively in the default source. A null return means the schema is not
// installed; a non-null one must be unreffed by the caller.
GSettingsSchema* lookup(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

class GioShortcutSettings final : public ShortcutSettings {
public:
    std::string unavailableReason() override
    {
        // This check comes before any g_settings_new on these ids, because GIO ends the process
        // when asked for a schema that is not installed.
        for (const char* id : {kMediaKeys, kCustomSchema}) {
            GSettingsSchema* schema = lookup(id);
            if (!schema)
                return std::string("GNOME's settings schema ") + id + " is not installed";
            g_settings_schema_unref(schema);
        }
        // Without dconf GIO keeps settings in memory only: nothing written would reach GNOME.
        GSettingsBackend* store = g_settings_backend_get_default();
        // The backend is judged by its GType name. A name containing Memory or Null means writes
        // stay inside this process.
        const std::string backend = G_OBJECT_TYPE_NAME(store);
        g_object_unref(store);
        if (backend.find("Memory") != std::string::npos || backend.find("Null") != std::string::npos)
            return "GSettings has no persistent store here (" + backend + "): is dconf installed?";
        return {};
    }

    std::vector<std::string> customPaths() override
    {
        return takeStrv(g_settings_get_strv(mediaKeys(), "custom-keybindings"));
    }

    void setCustomPaths(const std::vector<std::string>& paths) override
    {
        std::vector<const gchar*> list;
        for (const std::string& path : paths)
            list.push_back(path.c_str());
        // g_settings_set_strv needs a null-terminated array. The pointers stay valid because paths
        // outlives the call.
        list.push_back(nullptr);
        g_settings_set_strv(mediaKeys(), "custom-keybindings", list.data());
    }

    CustomShortcut custom(const std::string& path) override
    {
        Settings entry(g_settings_new_with_path(kCustomSchema, path.c_str()));
        return {takeString(g_settings_get_string(entry.get(), "name")),
                takeString(g_settings_get_string(entry.get(), "command")),
                takeString(g_settings_get_string(entry.get(), "binding"))};
    }

    void setCustom(const std::string& path, const CustomShortcut& shortcut) override
    {
        Settings entry(g_settings_new_with_path(kCustomSchema, path.c_str()));
        // One change for the three keys: GNOME never sees a binding without its command.
        g_settings_delay(entry.get());
        g_settings_set_string(entry.get(), "name", shortcut.name.c_str());
        g_settings_set_string(entry.get(), "command", shortcut.command.c_str());
        g_settings_set_string(entry.get(), "binding", shortcut.binding.c_str());
        g_settings_apply(entry.get());
    }

    void resetCustom(const std::string& path) override
    {
        Settings entry(g_settings_new_with_path(kCustomSchema, path.c_str()));
        // The reset goes in one delayed batch, as in setCustom, so the entry returns to its schema
        // defaults in a single change.
        g_settings_delay(entry.get());
        for (const char* key : {"name", "command", "binding"})
            g_settings_reset(entry.get(), key);
        g_settings_apply(entry.get());
    }

    std::vector<DesktopBinding> desktopBindings() override
    {
        std::vector<DesktopBinding> out;
        for (const char* id : kDesktopSchemas) {
            GSettingsSchema* schema = lookup(id);
            if (!schema)
                continue;
            Settings settings(g_settings_new(id));
            gchar** keys = g_settings_schema_list_keys(schema);
            // g_settings_schema_list_keys returns a null-terminated array owned by the caller,
            // which is freed after the loop.
            for (gchar** key = keys; *key; ++key) {
                // This key holds entry paths, not bindings, so it is skipped.
                if (g_str_equal(*key, "custom-keybindings"))
                    continue;
                GSettingsSchemaKey* info = g_settings_schema_get_key(schema, *key);
                const GVariantType* type = g_settings_schema_key_get_value_type(info);
                const char* summary = g_settings_schema_key_get_summary(info);
                // The key's summary names the owner when it has one; otherwise the key name is
                // used.
                const std::string owner = summary && *summary ? summary : *key;
                std::vector<std::string> bindings;
                // Only string-array and string keys give bindings. A key of any other type adds
                // nothing; for example, a boolean key yields an empty list.
                if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY))
                    bindings = takeStrv(g_settings_get_strv(settings.get(), *key));
                else if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING))
                    bindings.push_back(takeString(g_settings_get_string(settings.get(), *key)));
                for (std::string& binding : bindings)
                    out.push_back({std::move(binding), owner});
                g_settings_schema_key_unref(info);
            }
            g_strfreev(keys);
            g_settings_schema_unref(schema);
        }
        return out;
    }

    // Blocks until pending writes reach the backend, so a caller that exits right after setCustom
    // does not lose them.
    void sync() override { g_settings_sync(); }

private:
    // The object is made on first use, so constructing this class does not open the schema.
    // unavailableReason never goes through here.
    GSettings* mediaKeys()
    {
        if (!m_mediaKeys)
            m_mediaKeys.reset(g_settings_new(kMediaKeys));
        return m_mediaKeys.get();
    }

    Settings m_mediaKeys;
};

} // namespace

// Returns a fresh instance on each call, and each instance makes its own media-keys object lazily.
std::unique_ptr<ShortcutSettings> createGioShortcutSettings() { return std::make_unique<GioShortcutSettings>(); }

} // namespace hotkeys::gnome
