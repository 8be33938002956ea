/*
 * Checks that removeAllTexturesFromTextureManager unloads plain 2D textures and materials, leaves
 * render targets and other texture types loaded, and carries on after a texture that throws. Ogre
 * runs without a render system, so a small texture class and manager take the place of the real
 * ones. The fixture creates textures through that manager and marks them loaded, and a recording
 * sink keeps the lines logged during the walk.
 */
#include "TextureUnloading.h"

#include "Log.h"

#include <gtest/gtest.h>

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>

#include <stdexcept>

namespace
{
// A texture without a device; the one named "faulty" fails to unload.
class TestTexture : public Ogre::Texture
{
public:
    using Ogre::Texture::Texture;
    const Ogre::HardwarePixelBufferSharedPtr& getBuffer(size_t, size_t) override
    {
        // Static because the function returns a reference, which must stay valid after the call.
        static Ogre::HardwarePixelBufferSharedPtr none;
        return none;
    }

protected:
    void createInternalResourcesImpl() override {}
    void freeInternalResourcesImpl() override {}
    void prepareImpl() override {}
    void unprepareImpl() override {}
    void loadImpl() override {}
    void unloadImpl() override
    {
        if (getName() == "faulty")
            throw std::runtime_error("device lost");
    }
};

class TestTextureManager : public Ogre::TextureManager
{
public:
    bool isHardwareFilteringSupported(Ogre::TextureType, Ogre::PixelFormat, int, bool) override
    {
        return false;
    }
    Ogre::PixelFormat getNativeFormat(Ogre::TextureType, Ogre::PixelFormat, int) override
    {
        return Ogre::PF_UNKNOWN;
    }

protected:
    Ogre::Resource* createImpl(const Ogre::String& name, Ogre::ResourceHandle handle,
                               const Ogre::String& group, bool, Ogre::ManualResourceLoader*,
                               const Ogre::NameValuePairList*) override
    {
        return new TestTexture(this, name, handle, group);
    }
};

// For a manual resource Ogre calls its loader in place of loadImpl, and counts it as reloadable
// only if it has one. Doing nothing here is enough to let load() finish.
class NoLoader : public Ogre::ManualResourceLoader
{
public:
    void loadResource(Ogre::Resource*) override {}
};

// Installs itself for as long as it lives and leaves no sink behind, so it suits a test with a
// single sink.
class RecordingSink : public LogSink
{
public:
    RecordingSink() { setLogSink(this); }
    ~RecordingSink() override { setLogSink(nullptr); }
    void write(const std::string& line, int) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class TextureFixture
{
public:
    TextureFixture()
    {
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        mTextures = new TestTextureManager();
        Ogre::MaterialManager::getSingleton().initialise();
    }
    ~TextureFixture()
    {
        delete mTextures;   // unregisters from the resource groups the root owns
        delete mRoot;       // before the buffer manager
        delete mBuffers;
    }
    Ogre::TexturePtr texture(const std::string& name, Ogre::TextureType type, int usage)
    {
        // createManual asks the render system, which these tests do without.
        Ogre::TexturePtr texture = Ogre::static_pointer_cast<Ogre::Texture>(
            mTextures->createResource(name, Ogre::RGN_DEFAULT, true, &mLoader));
        // The walk tells textures apart by these two settings.
        texture->setTextureType(type);
        texture->setUsage(usage);
        // Marks the texture as loaded without any pixels, which is all that the tests look at.
        texture->load();
        return texture;
    }

private:
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    TestTextureManager* mTextures = nullptr;
    // Textures keep a plain pointer to it. As a member it outlives the manager, which the
    // destructor body deletes first; texture pointers held by a test must go before the fixture.
    NoLoader mLoader;
};
}

TEST(TextureUnloading, unloadsLoaded2DTexturesButNotRenderTargetsOrOtherTypes)
{
    TextureFixture f;
    struct Case { const char* name; Ogre::TextureType type; int usage; bool staysLoaded; };
    // Only the two 2D textures that are not render targets are to be unloaded; TU_STATIC shows
    // that other usages make no difference.
    const Case cases[] = {
        {"plain", Ogre::TEX_TYPE_2D, Ogre::TU_DEFAULT, false},
        {"target", Ogre::TEX_TYPE_2D, Ogre::TU_RENDERTARGET, true},
        {"cube", Ogre::TEX_TYPE_CUBE_MAP, Ogre::TU_DEFAULT, true},
        {"volume", Ogre::TEX_TYPE_3D, Ogre::TU_DEFAULT, true},
        {"another", Ogre::TEX_TYPE_2D, Ogre::TU_STATIC, false},
    };
    // Runs parallel to cases, so that index i means the same texture in both. The faulty texture
    // is therefore kept out of it and lives on in the manager alone.
    std::vector<Ogre::TexturePtr> textures;
    for (const Case& c : cases)
    {
        textures.push_back(f.texture(c.name, c.type, c.usage));
        ASSERT_TRUE(textures.back()->isLoaded());
        // A failing texture in the middle of the walk: the others must still go.
        if (textures.size() == 3)
            f.texture("faulty", Ogre::TEX_TYPE_2D, Ogre::TU_DEFAULT);
    }

    // Created after the textures are loaded, so it holds lines from the walk only.
    RecordingSink sink;
    removeAllTexturesFromTextureManager();
    for (std::size_t i = 0; i < textures.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].staysLoaded, textures[i]->isLoaded());
    }

    // The function's name appears twice, as the place and as the message; the exception's own text
    // is not part of the line.
    const std::string failure = "ERROR: In function removeAllTexturesFromTextureManager: "
                                "removeAllTexturesFromTextureManager";
    // One line for the one faulty texture. The end line below must be there as well, which shows
    // that the exception did not break off the walk.
    EXPECT_EQ(1, std::count(sink.lines.begin(), sink.lines.end(), failure));
    EXPECT_EQ(1, std::count(sink.lines.begin(), sink.lines.end(),
                            "removeAllTexturesFromTextureManager begin"));
    EXPECT_EQ(1, std::count(sink.lines.begin(), sink.lines.end(),
                            "removeAllTexturesFromTextureManager end"));
}

TEST(TextureUnloading, unloadsEveryMaterial)
{
    TextureFixture f;
    // The pointer held here keeps the material alive, so its state can still be asked after the
    // call.
    Ogre::MaterialPtr material =
        Ogre::MaterialManager::getSingleton().create("Hull", Ogre::RGN_DEFAULT);
    material->load();
    ASSERT_TRUE(material->isLoaded());
    removeAllTexturesFromTextureManager();
    EXPECT_FALSE(material->isLoaded());
}
