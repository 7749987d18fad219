/*
 * Checks that objects survive a trip through a keyed store, that typed getters fall back to
 * defaults, and that objects can be found by id or created by class name. Door is the sample
 * object, and DoorFactory creates doors for the registry. Writers and readers work on a shared
 * TestStore, so a test can write through one and then read through the other or inspect the blocks
 * directly. The registry is a single global instance, so its test clears it at the start and at
 * the end.
 */
#include "ksStandard/KSSerialize.h"

#include "support/KSTestStore.h"

#include <gtest/gtest.h>

namespace {

using KS::CKSString;
using KS::CKSVariant;
using kstest::TestReader;
using kstest::TestStore;
using kstest::TestWriter;

class Door : public KS::CKSSerializable {
public:
    Door() : CKSSerializable("Door", 3) {}
    void ReadFrom(const KS::CKSSelectiveReader& reader) override
    {
        // The base call takes the file version from the block. Without it GetFileVersion wouldn't
        // reflect what was stored.
        CKSSerializable::ReadFrom(reader);
        // The default lets a block without this entry load instead of raising.
        width = reader.GetDouble("Width", 0.0);
    }
    void WriteTo(KS::CKSSelectiveWriter& writer) const override
    {
        CKSSerializable::WriteTo(writer);
        writer.SetDouble("Width", width);
    }
    double width = 0.0;
};

// Ignores the requested class name and marks each door with its own width, so a test can tell
// which factory made the object.
class DoorFactory : public KS::CKSSerializeFactory {
public:
    explicit DoorFactory(double width) : m_width(width) {}
    std::unique_ptr<KS::CKSSerializable> Create(const CKSString&) const override
    {
        auto door = std::make_unique<Door>();
        door->width = m_width;
        return door;
    }

private:
    double m_width;
};

TEST(KSSerialize, VersionAndValuesRoundTripThroughABlock)
{
    TestStore store;
    Door door;
    door.width = 0.885;
    {
        // Both writers end with this scope, the block before its root, so the store is inspected
        // only after writing is over.
        TestWriter root(store);
        const std::unique_ptr<KS::CKSSelectiveWriter> block = root.OpenBlock("/Position", 0);
        door.WriteTo(*block);
    }
    EXPECT_EQ(store.Blocks().at("/Position").at("Version").GetType(), CKSVariant::eINT);
    EXPECT_EQ(store.Blocks().at("/Position").at("Version").AsInt(), 3);

    TestReader root(store);
    ASSERT_TRUE(root.BlockExists("/Position"));
    EXPECT_FALSE(root.BlockExists("/Elsewhere"));
    Door read;
    // The opened block reader is a temporary that lives until the end of this statement, long
    // enough for ReadFrom but not to be kept.
    read.ReadFrom(*root.OpenBlock("/Position", 0));
    EXPECT_EQ(read.GetFileVersion(), 3);
    EXPECT_EQ(read.GetVersion(), 3);
    EXPECT_DOUBLE_EQ(read.width, 0.885);
    EXPECT_EQ(std::string(read.GetTypeID().c_str()), "Door");

    // Without "Version" the file version is 0.
    Door fresh;
    // The root reader isn't placed on /Position, so it doesn't find the version stored there.
    fresh.ReadFrom(root);
    EXPECT_EQ(fresh.GetFileVersion(), 0);
}

TEST(KSSerialize, GettersWithDefaultNeverRaise)
{
    TestStore store;
    TestWriter writer(store);
    writer.SetString("Text", "keine Zahl");
    writer.SetLong("Big", 2147483647L);
    // C++ prefers converting a string literal to bool over converting it to a class type. The
    // value must still arrive as text, which the type check on Flag below confirms.
    writer.SetAttributeAsBool("Flag", "ja");
    writer.SetAttributeAsBool("Bool", true);
    writer.SetUnit("Length", CKSUnit(1.5, CKSUnit::eM), CKSUnit::eMM);
    TestReader reader(store);

    EXPECT_EQ(reader.GetInt("Missing", 7), 7);
    EXPECT_EQ(std::string(reader.GetString("Missing", "leer").c_str()), "leer");
    EXPECT_THROW(reader.GetInt("Missing"), std::exception);
    // The default covers a failed conversion as well as a missing entry. Without a default both
    // cases throw.
    EXPECT_DOUBLE_EQ(reader.GetDouble("Text", 1.5), 1.5);
    EXPECT_THROW(reader.GetDouble("Text"), KS::CKSConvertException);
    EXPECT_EQ(reader.GetLong("Big"), 2147483647L);
    EXPECT_EQ(reader.GetAttributeAsInt("Big", 3), 2147483647);
    EXPECT_EQ(reader.GetValue("Flag").GetType(), CKSVariant::eSTRING);
    EXPECT_EQ(reader.GetValue("Bool").GetType(), CKSVariant::eBOOL);
    EXPECT_TRUE(reader.GetBool("Bool", false));
    EXPECT_EQ(reader.GetFieldExtensionType("Text"), KS::eFieldExtensionNone);

    EXPECT_DOUBLE_EQ(reader.GetUnit("Length", CKSUnit::eMM).As(CKSUnit::eM), 1.5);
    // The default number is taken in the unit passed with it: 2.0 cm read as 20 mm.
    EXPECT_DOUBLE_EQ(reader.GetUnit("Missing", 2.0, CKSUnit::eCM).As(CKSUnit::eMM), 20.0);
    // A default of another dimension: the default itself comes back.
    const CKSUnit force(3.0, CKSUnit::eKN);
    EXPECT_DOUBLE_EQ(reader.GetUnit("Length", force, CKSUnit::eMM).As(CKSUnit::eKN), 3.0);
    // Writing has no default to fall back on, so a force given with a length unit throws.
    EXPECT_THROW(writer.SetUnit("Bad", force, CKSUnit::eMM), CKSUnitException);
}

TEST(KSSerialize, ObjectIdsAndTheObjectMap)
{
    TestStore store;
    TestReader reader(store);
    TestWriter writer(store);
    EXPECT_EQ(reader.GetGlobalObjectID(), 0);
    EXPECT_EQ(reader.GetGlobalObjectID(), 1);
    // Reader and writer count separately, each from 0, although they share a store.
    EXPECT_EQ(writer.GetGlobalObjectID(), 0);
    EXPECT_EQ(writer.GetGlobalObjectID(), 1);

    Door a;
    Door b;
    EXPECT_EQ(reader.AddSerializableObjectToMap(5, &a), &a);
    // The first object registered for an id stays, and the call returns that one, so callers must
    // go on with the returned pointer. The doors are local variables, so the map must not delete
    // them.
    EXPECT_EQ(reader.AddSerializableObjectToMap(5, &b), &a);
    EXPECT_EQ(reader.GetSerializableObjectFor(5), &a);
    EXPECT_EQ(reader.GetSerializableObjectFor(6), nullptr);
    EXPECT_TRUE(reader.DelSerializableObjectFromMap(5));
    EXPECT_FALSE(reader.DelSerializableObjectFromMap(5));
}

TEST(KSSerialize, TheRegistryMakesObjectsByClassName)
{
    // Called twice because Delete must also work when there is no instance. It also drops whatever
    // an earlier test registered.
    KS::CKSSerializeManager::Delete();
    KS::CKSSerializeManager::Delete();
    KS::CKSSerializeManager* manager = KS::CKSSerializeManager::Instance();
    EXPECT_EQ(KS::CKSSerializeManager::Instance(), manager);
    EXPECT_EQ(manager->GetReader(KS::CKSSerializeManager::eSerializeModeNone), nullptr);
    EXPECT_EQ(manager->GetWriter(KS::CKSSerializeManager::eSerializeModeNone), nullptr);

    const DoorFactory narrow(0.76);
    const DoorFactory wide(1.01);
    EXPECT_EQ(manager->GetNewObject("Door"), nullptr);
    manager->RegisterAsSerializable("Door", 1, narrow);
    EXPECT_DOUBLE_EQ(dynamic_cast<Door&>(*manager->GetNewObject("Door")).width, 0.76);
    // Registering the same name with version 2 replaces the factory, so the width changes from
    // 0.76 to 1.01.
    manager->RegisterAsSerializable("Door", 2, wide);
    EXPECT_DOUBLE_EQ(dynamic_cast<Door&>(*manager->GetNewObject("Door")).width, 1.01);
    manager->EraseFromSerializableClassesMap("Unknown");
    manager->EraseFromSerializableClassesMap("Door");
    EXPECT_EQ(manager->GetNewObject("Door"), nullptr);

    // Registered again so that Delete has an entry to lose.
    manager->RegisterAsSerializable("Door", 1, narrow);
    KS::CKSSerializeManager::Delete();
    // Both statics must be checked before the next Instance call, which creates a new and empty
    // registry.
    EXPECT_TRUE(KS::CKSSerializeManager::_bNoInstance);
    EXPECT_EQ(KS::CKSSerializeManager::_instance, nullptr);
    EXPECT_EQ(KS::CKSSerializeManager::Instance()->GetNewObject("Door"), nullptr);
    KS::CKSSerializeManager::Delete();
}

} // namespace
