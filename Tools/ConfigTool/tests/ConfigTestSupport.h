#pragma once

// Shared fixtures of the configuration tool's tests: the Qt application, a
// configuration tree built in code, fakes of the machine's services.

#include "ConfigServices.h"
#include "ObjectAttribute.h"

#include <QApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Creates the application on the first call and returns the same one afterwards. Call it before
// making any widget, as Qt requires. The platform variable must be set before construction, when
// Qt reads it; a value already set is respected.
inline QApplication& testApplication()
{
    // The tests never need a display, however they are started.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
    // rather than local.
    static int argc = 1;
    static char name[] = "configtool_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Sets the key at the path, creating it and its parent sections when absent. ASSERT_TRUE leaves
// only this helper on failure, so the calling test carries on with a failure recorded.
template <class A, class T>
void putKey(const ObjectAttributeRef& root, const char* path, const T& value)
{
    const SharedRef<A> attribute = getAttributeByPath<A>(root, AttributePath(path), true);
    ASSERT_TRUE(attribute) << path;
    attribute->setValue(value);
}

inline void putBool(const ObjectAttributeRef& root, const char* path, bool value)
{
    putKey<BooleanAttribute>(root, path, value);
}
inline void putInt(const ObjectAttributeRef& root, const char* path, int value)
{
    putKey<IntegerAttribute>(root, path, static_cast<std::int32_t>(value));
}
inline void putFloat(const ObjectAttributeRef& root, const char* path, double value)
{
    putKey<FloatAttribute>(root, path, value);
}
inline void putString(const ObjectAttributeRef& root, const char* path, const std::string& value)
{
    putKey<StringAttribute>(root, path, value);
}

// Removes one key but keeps its section, for tests of missing keys. The section must exist,
// otherwise the test fails and nothing is removed.
inline void removeKey(const ObjectAttributeRef& root, const char* sectionPath, const char* key)
{
    const SharedRef<ObjectAttribute> section = getAttributeByPath<ObjectAttribute>(root, AttributePath(sectionPath), false);
    ASSERT_TRUE(section) << sectionPath;
    section->removeChild(key);
}

// Reads a key without creating it. A missing key, or one of a type other than A, fails the test
// and yields the type's default value. EXPECT_TRUE is needed here because gtest's ASSERT macros
// cannot be used in a function that returns a value.
template <class A>
typename A::ValueType valueAt(const ObjectAttributeRef& root, const char* path)
{
    const SharedRef<A> attribute = getAttributeByPath<A>(root, AttributePath(path), false);
    EXPECT_TRUE(attribute) << path;
    return attribute ? attribute->readValue() : typename A::ValueType();
}
inline bool boolAt(const ObjectAttributeRef& root, const char* path) { return valueAt<BooleanAttribute>(root, path); }
inline int intAt(const ObjectAttributeRef& root, const char* path) { return valueAt<IntegerAttribute>(root, path); }
inline double floatAt(const ObjectAttributeRef& root, const char* path) { return valueAt<FloatAttribute>(root, path); }
inline std::string stringAt(const ObjectAttributeRef& root, const char* path)
{
    return valueAt<StringAttribute>(root, path);
}

// Every key the tool reads, at values that match no preset (shadows on, coast off).
inline ObjectAttributeRef makeConfigTree()
{
    // Each call builds a separate tree, so one test's changes do not reach another. The typed
    // helper used for each key matters as much as its value, since the configuration readers
    // refuse a key of a different type.
    const ObjectAttributeRef root = makeObjectAttribute("Config");
    putFloat(root, "HintDelay", 1.5);
    putBool(root, "Loader.CompressSave", false);
    putBool(root, "Loader.Media.StartUpVideoEnable", true);
    putString(root, "Loader.Release.Direct3D9.RendererOptions.Anti aliasing", "None");
    putString(root, "Loader.Release.Direct3D9.RendererOptions.Preferred Fog Type", "Default");
    putString(root, "Loader.Release.Direct3D9.RendererOptions.VSync", "No");
    putString(root, "Loader.ScreenshotFile", "../screenshots/shot%04d.jpg");
    putInt(root, "Loader.TextureQuality", 4);
    putBool(root, "MainMenu.BackMission", true);
    putBool(root, "TLevel.FireableTrees", true);
    putFloat(root, "TLevel.LODFactor", 1.0);
    putInt(root, "TLevel.MaxPlanesInPlacer", 40);
    putInt(root, "TLevel.MaxShipsInPlacer", 12);
    putFloat(root, "TLevel.MouseSensitivity", 1.0);
    putBool(root, "TLevel.OcclusionTest", true);
    putFloat(root, "TLevel.ParticleSystemsEmission", 0.75);
    putBool(root, "TLevel.PilotsVoicesEnabled", true);
    putBool(root, "TLevel.ReflectExplosionsAndOtherShit", false);
    putBool(root, "TLevel.ReflectLandscape", true);
    putInt(root, "TLevel.ReflectionTexH", 256);
    putInt(root, "TLevel.ReflectionTexW", 256);
    putBool(root, "TLevel.SFXBombUnitPathEnabled", false);
    putBool(root, "TLevel.SOFastUpdateEnabled", true);
    putFloat(root, "TLevel.SOLODBias", 500.0);
    putBool(root, "TLevel.SOLODSwitchingEnabled", true);
    putBool(root, "TLevel.ShowClouds", true);
    putBool(root, "TLevel.ShowCoast", false);
    putBool(root, "TLevel.ShowCraters", true);
    putBool(root, "TLevel.ShowShadows", true);
    putBool(root, "TLevel.ShowTrees", true);
    putBool(root, "TLevel.UnitDPortsEnabled", false);
    putBool(root, "TLevel.UseMultithreading", false);
    putInt(root, "TLevel.WaterTechnique", 1);
    return root;
}

// Stores each error in call order instead of showing a box that would wait for a click.
class RecordingMessageBox : public ConfigMessageBox
{
public:
    struct Box
    {
        std::string text;
        std::string caption;
    };
    void showError(const std::string& text, const std::string& caption) override { boxes.push_back({text, caption}); }
    std::vector<Box> boxes;
};

// Reports a fixed memory size, which makes results independent of the machine running the tests.
class FakeMemoryStatus : public MemoryStatus
{
public:
    explicit FakeMemoryStatus(std::uint64_t bytes) : mBytes(bytes) {}
    std::uint64_t totalPhysicalBytes() override { return mBytes; }

private:
    std::uint64_t mBytes;
};

class FakeMultisampleProbe : public MultisampleProbe
{
public:
    explicit FakeMultisampleProbe(std::vector<int> accepted) : mAccepted(std::move(accepted)) {}
    bool acceptsSamples(int samples) override
    {
        // Recorded before the decision, so refused counts appear too. With 2 and 4 accepted,
        // asking for 2, 3 and 4 records all three and refuses 3.
        asked.push_back(samples);
        for (int accepted : mAccepted)
        {
            if (accepted == samples)
                return true;
        }
        return false;
    }
    std::vector<int> asked;

private:
    std::vector<int> mAccepted;
};

// Notes the paths in call order and opens nothing.
class RecordingDocumentOpener : public DocumentOpener
{
public:
    void openDocument(const std::string& path) override { opened.push_back(path); }
    std::vector<std::string> opened;
};

// A control of a page or dialog by its object name; fails the test when missing.
template <class W>
W* control(const QObject* parent, const char* name)
{
    // findChild searches all descendants, so a page's control can also be found from the dialog.
    // The expectation does not stop the test: a missing control returns null, which the caller
    // would then dereference.
    W* found = parent->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The fakes of one test, plugged together; files are not faked here.
struct FakeServices
{
    RecordingMessageBox messages;
    // 2048 MiB, that is 2147483648 bytes; the ull suffix keeps the product out of int, which it
    // would overflow.
    FakeMemoryStatus memory{2048ull * 1024 * 1024};
    FakeMultisampleProbe multisample{{2, 4}};
    RecordingDocumentOpener documents;

    // The result points into this object, which must therefore outlive whatever uses the services.
    // Without an argument the files service stays null, which suits tests that load and save
    // nothing.
    ConfigServices services(ConfigTreeFile* files = nullptr)
    {
        ConfigServices result;
        result.messages = &messages;
        result.memory = &memory;
        result.multisample = &multisample;
        result.documents = &documents;
        result.files = files;
        return result;
    }
};
