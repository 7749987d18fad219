#pragma once
// The serialization framework: classes write their state as named values into a store and read
// it back without knowing the store's form. Every typed operation of the abstract reader and
// writer is built on one pure operation that moves a CKSVariant (GetValue / SetValue); the
// selective forms add blocks named by path ("/Position"). Concrete stores live outside this
// library. A process-wide registry maps class names to factories, so that an object can be made
// from the class name found in a store.
#include "ksStandard/KSString.h"
#include "ksStandard/KSUnit.h"
#include "ksStandard/KSVariant.h"

#include <map>
#include <memory>

namespace KS {

enum E_TableType : int32_t { eTableTypeNone = 0 };
enum E_FieldExtensionType : int32_t { eFieldExtensionNone = 0 };

class CKSSelectiveReader;
class CKSSelectiveWriter;

class CKSSerializable {
public:
    // Objects made by a factory are deleted through this base.
    virtual ~CKSSerializable();

    CKSString GetTypeID() const { return m_className; }
    int GetVersion() const { return m_version; }
    int GetFileVersion() const { return m_fileVersion; }

    // Read and write the version under "Version"; derived classes call these and add their own.
    virtual void ReadFrom(const CKSSelectiveReader& reader) = 0;
    virtual void WriteTo(CKSSelectiveWriter& writer) const = 0;

protected:
    CKSSerializable(const CKSString& className, int version);
    CKSSerializable(const CKSSerializable&) = default;
    CKSSerializable& operator=(const CKSSerializable&) = default;

private:
    CKSString m_className;
    int m_version;
    int m_fileVersion = 0;
};

class CKSReader {
public:
    CKSReader() = default;
    CKSReader(const CKSReader&) = default;
    CKSReader& operator=(const CKSReader&) = default;
    // Forgets the recorded objects without touching them.
    virtual ~CKSReader();

    // Getters without default pass on every exception of the store and of the conversion; those
    // with a default never raise and give the default instead.
    virtual int GetInt(const CKSString& key, int defaultValue) const;
    virtual int GetInt(const CKSString& key) const;
    virtual int GetAttributeAsInt(const CKSString& key, int defaultValue) const;
    virtual int GetAttributeAsInt(const CKSString& key) const;
    virtual long GetLong(const CKSString& key, long defaultValue) const;
    virtual long GetLong(const CKSString& key) const;
    virtual long GetAttributeAsLong(const CKSString& key, long defaultValue) const;
    virtual long GetAttributeAsLong(const CKSString& key) const;
    virtual double GetDouble(const CKSString& key, double defaultValue) const;
    virtual double GetDouble(const CKSString& key) const;
    virtual double GetAttributeAsDouble(const CKSString& key, double defaultValue) const;
    virtual double GetAttributeAsDouble(const CKSString& key) const;
    // The stored number is a value in the given unit.
    virtual CKSUnit GetUnit(const CKSString& key, double defaultValue, CKSUnit::eUNITS unit) const;
    virtual CKSUnit GetUnit(const CKSString& key, const CKSUnit& defaultValue, CKSUnit::eUNITS unit) const;
    virtual CKSUnit GetUnit(const CKSString& key, CKSUnit::eUNITS unit) const;
    virtual bool GetBool(const CKSString& key, bool defaultValue) const;
    virtual bool GetBool(const CKSString& key) const;
    virtual bool GetAttributeAsBool(const CKSString& key, bool defaultValue) const;
    virtual bool GetAttributeAsBool(const CKSString& key) const;
    virtual CKSString GetString(const CKSString& key, const CKSString& defaultValue) const;
    virtual CKSString GetString(const CKSString& key) const;
    virtual CKSString GetAttributeAsString(const CKSString& key, const CKSString& defaultValue) const;
    virtual CKSString GetAttributeAsString(const CKSString& key) const;
    // GetValue(key), or a copy of the default when that raises.
    virtual CKSVariant GetValue(const CKSString& key, const CKSVariant& defaultValue) const;
    // The stored value; a missing key or an unreadable value raises.
    virtual CKSVariant GetValue(const CKSString& key) const = 0;
    virtual E_FieldExtensionType GetFieldExtensionType(const CKSString& key) const;

    // Object IDs 0, 1, 2 ... of the objects this reader creates.
    long GetGlobalObjectID() { return ++m_lastObjectID; }
    // Records obj under id unless the id is taken; returns the object recorded under the id.
    CKSSerializable* AddSerializableObjectToMap(long id, CKSSerializable* obj);
    bool DelSerializableObjectFromMap(long id);
    // The object recorded under id, or null.
    CKSSerializable* GetSerializableObjectFor(long id) const;
    void ClearSerializableObjectsInMap() { m_objects.clear(); }

private:
    std::map<long, CKSSerializable*> m_objects;
    long m_lastObjectID = -1;
};

class CKSSelectiveReader : public CKSReader {
public:
    // A reader for the block at the path (number 0 for the first such block).
    virtual std::unique_ptr<CKSSelectiveReader> OpenBlock(const CKSString& path, int number) const = 0;
    virtual bool BlockExists(const CKSString& path) const = 0;

    virtual void SetTableType(E_TableType) {}
    virtual E_TableType GetTableType() const { return eTableTypeNone; }
    virtual CKSString FullPath() const { return CKSString(); }
    virtual bool IsLoopBegin() { return false; }
};

class CKSWriter {
public:
    CKSWriter() = default;
    CKSWriter(const CKSWriter&) = default;
    CKSWriter& operator=(const CKSWriter&) = default;
    virtual ~CKSWriter();

    virtual void SetInt(const CKSString& key, int value);
    virtual void SetAttributeAsInt(const CKSString& key, int value);
    virtual void SetLong(const CKSString& key, long value);
    virtual void SetAttributeAsLong(const CKSString& key, long value);
    virtual void SetDouble(const CKSString& key, double value);
    virtual void SetAttributeAsDouble(const CKSString& key, double value);
    // The quantity's value in its common unit (the unit itself is not written).
    virtual void SetUnit(const CKSString& key, const CKSUnit& value);
    virtual void SetUnit(const CKSString& key, const CKSUnit& value, const CKSString& unit);
    virtual void SetUnit(const CKSString& key, const CKSUnit& value, CKSUnit::eUNITS unit);
    virtual void SetBool(const CKSString& key, bool value);
    // Writes the text as a text value.
    virtual void SetAttributeAsBool(const CKSString& key, const CKSString& value);
    virtual void SetAttributeAsBool(const CKSString& key, bool value);
    // A literal text goes to the text form, not through its pointer to the bool form.
    void SetAttributeAsBool(const CKSString& key, const char* value) { SetAttributeAsBool(key, CKSString(value)); }
    virtual void SetString(const CKSString& key, const CKSString& value);
    virtual void SetValue(const CKSString& key, const CKSVariant& value) = 0;

    // Object IDs 0, 1, 2 ... of the objects this writer writes.
    long GetGlobalObjectID() const { return ++m_lastObjectID; }

private:
    mutable long m_lastObjectID = -1;
};

class CKSSelectiveWriter : public CKSWriter {
public:
    // A writer for the block at the path, made when missing.
    virtual std::unique_ptr<CKSSelectiveWriter> OpenBlock(const CKSString& path, int number) = 0;
    virtual void CopyBlock(const CKSSelectiveReader& reader) { DoCopyBlock(reader); }

    virtual void SetTableType(E_TableType) {}
    virtual E_TableType GetTableType() const { return eTableTypeNone; }
    virtual CKSString FullPath() const { return CKSString(); }

protected:
    void DoCopyBlock(const CKSSelectiveReader&) {}
};

class CKSSerializeFactory {
public:
    // A new object of the registered class; the caller owns it.
    virtual std::unique_ptr<CKSSerializable> Create(const CKSString& className) const = 0;

protected:
    CKSSerializeFactory() = default;
    CKSSerializeFactory(const CKSSerializeFactory&) = default;
    CKSSerializeFactory& operator=(const CKSSerializeFactory&) = default;
    virtual ~CKSSerializeFactory();
};

class CKSSerializeManager {
public:
    enum KSSerializeMode : int32_t { eSerializeModeNone = 0 };

    CKSSerializeManager(const CKSSerializeManager&) = delete;
    CKSSerializeManager& operator=(const CKSSerializeManager&) = delete;

    // The one registry, made on the first call (and again after Delete).
    static CKSSerializeManager* Instance();
    static void Delete();

    // The factory must outlive its registration; a name registered again gets the new factory.
    void RegisterAsSerializable(const CKSString& className, int version, const CKSSerializeFactory& factory);
    // A new object of the class, or null for a name that is not registered.
    std::unique_ptr<CKSSerializable> GetNewObject(const CKSString& className) const;
    void EraseFromSerializableClassesMap(const CKSString& className);
    void ClearSerializableClassesMap() { m_registry.clear(); }
    // The library provides no store: null for every mode.
    CKSReader* GetReader(KSSerializeMode mode) const;
    CKSWriter* GetWriter(KSSerializeMode mode) const;

    static CKSSerializeManager* _instance;
    static bool _bNoInstance;

private:
    struct Registration {
        CKSString className;
        int version;
        const CKSSerializeFactory* factory;
    };

    CKSSerializeManager() = default;
    ~CKSSerializeManager() = default;

    std::map<CKSString, std::unique_ptr<Registration>> m_registry;
};

} // namespace KS
