/*
 * Maps the typed getters and setters onto the one variant operation that a concrete store
 * supplies, and keeps the registry that creates objects by class name. A getter without a default
 * converts the stored variant and lets exceptions through; its counterpart with a default guards
 * the same path. The attribute forms call the plain virtual forms, so a store that overrides
 * GetInt or SetInt changes both. Readers also record objects by ID without owning them.
 */
#include "ksStandard/KSSerialize.h"

namespace KS {

namespace {

// Shared by ReadFrom and WriteTo; a changed key would make the version of existing stores read as
// 0.
const CKSString kVersionKey("Version");

// The getters with a default never raise: whatever goes wrong gives the default.
template <typename T, typename Read>
T OrDefault(const T& defaultValue, Read&& read)
{
    // The callable has to do its conversion itself, so that a value of the wrong kind is caught
    // here too.
    try {
        return read();
    } catch (...) {
        return defaultValue;
    }
}

// An int is taken directly; other types go through AsLong and are narrowed, so a number that the
// store delivers as long can still be read as int.
int AsInt(const CKSVariant& v)
{
    return v.GetType() == CKSVariant::eINT ? v.AsInt() : static_cast<int>(v.AsLong());
}

} // namespace

// --- CKSSerializable ---

CKSSerializable::CKSSerializable(const CKSString& className, int version)
    : m_className(className), m_version(version)
{
}

CKSSerializable::~CKSSerializable() = default;

// A store without a version gives 0, the same value as before the first read.
void CKSSerializable::ReadFrom(const CKSSelectiveReader& reader)
{
    m_fileVersion = reader.GetInt(kVersionKey, 0);
}

// Writes the version of the class and not the one read: data read as version 2 by a class of
// version 3 is stored as 3.
void CKSSerializable::WriteTo(CKSSelectiveWriter& writer) const
{
    writer.SetInt(kVersionKey, m_version);
}

// --- CKSReader ---

CKSReader::~CKSReader()
{
    m_objects.clear();
}

// Two guards work together: GetValue with a default covers a missing key, and OrDefault covers a
// value that is there but cannot be converted.
int CKSReader::GetInt(const CKSString& key, int defaultValue) const
{
    return OrDefault(defaultValue, [&] { return AsInt(GetValue(key, CKSVariant(defaultValue))); });
}

int CKSReader::GetInt(const CKSString& key) const
{
    return AsInt(GetValue(key));
}

int CKSReader::GetAttributeAsInt(const CKSString& key, int defaultValue) const
{
    return GetInt(key, defaultValue);
}

int CKSReader::GetAttributeAsInt(const CKSString& key) const
{
    return GetInt(key);
}

long CKSReader::GetLong(const CKSString& key, long defaultValue) const
{
    return OrDefault(defaultValue, [&] { return GetValue(key, CKSVariant(defaultValue)).AsLong(); });
}

long CKSReader::GetLong(const CKSString& key) const
{
    return GetValue(key).AsLong();
}

long CKSReader::GetAttributeAsLong(const CKSString& key, long defaultValue) const
{
    return GetLong(key, defaultValue);
}

long CKSReader::GetAttributeAsLong(const CKSString& key) const
{
    return GetLong(key);
}

double CKSReader::GetDouble(const CKSString& key, double defaultValue) const
{
    return OrDefault(defaultValue, [&] { return GetValue(key, CKSVariant(defaultValue)).AsDouble(); });
}

double CKSReader::GetDouble(const CKSString& key) const
{
    return GetValue(key).AsDouble();
}

double CKSReader::GetAttributeAsDouble(const CKSString& key, double defaultValue) const
{
    return GetDouble(key, defaultValue);
}

double CKSReader::GetAttributeAsDouble(const CKSString& key) const
{
    return GetDouble(key);
}

// Has its own try because OrDefault returns the type of its default, here a double and not a
// CKSUnit. The default counts in the given unit, like the stored number.
CKSUnit CKSReader::GetUnit(const CKSString& key, double defaultValue, CKSUnit::eUNITS unit) const
{
    try {
        return CKSUnit(GetValue(key, CKSVariant(defaultValue)).AsDouble(), unit);
    } catch (...) {
        return CKSUnit(defaultValue, unit);
    }
}

CKSUnit CKSReader::GetUnit(const CKSString& key, const CKSUnit& defaultValue, CKSUnit::eUNITS unit) const
{
    return OrDefault(defaultValue, [&] {
        // The default is first expressed in the unit of the stored number: 2 m read in millimetres
        // stands in as 2000. If this raises, the default is returned unchanged.
        const double d0 = defaultValue.As(unit);
        return CKSUnit(GetValue(key, CKSVariant(d0)).AsDouble(), unit);
    });
}

CKSUnit CKSReader::GetUnit(const CKSString& key, CKSUnit::eUNITS unit) const
{
    return CKSUnit(GetValue(key).AsDouble(), unit);
}

bool CKSReader::GetBool(const CKSString& key, bool defaultValue) const
{
    return OrDefault(defaultValue, [&] { return GetValue(key, CKSVariant(defaultValue)).AsBool(); });
}

bool CKSReader::GetBool(const CKSString& key) const
{
    return GetValue(key).AsBool();
}

bool CKSReader::GetAttributeAsBool(const CKSString& key, bool defaultValue) const
{
    return GetBool(key, defaultValue);
}

bool CKSReader::GetAttributeAsBool(const CKSString& key) const
{
    return GetBool(key);
}

CKSString CKSReader::GetString(const CKSString& key, const CKSString& defaultValue) const
{
    return OrDefault(defaultValue, [&] { return GetValue(key, CKSVariant(defaultValue)).AsString(); });
}

CKSString CKSReader::GetString(const CKSString& key) const
{
    return GetValue(key).AsString();
}

CKSString CKSReader::GetAttributeAsString(const CKSString& key, const CKSString& defaultValue) const
{
    return GetString(key, defaultValue);
}

CKSString CKSReader::GetAttributeAsString(const CKSString& key) const
{
    return GetString(key);
}

// Calls the form without a default, which the concrete store implements and where the typed
// getters end.
CKSVariant CKSReader::GetValue(const CKSString& key, const CKSVariant& defaultValue) const
{
    return OrDefault(defaultValue, [&] { return GetValue(key); });
}

E_FieldExtensionType CKSReader::GetFieldExtensionType(const CKSString&) const
{
    return eFieldExtensionNone;
}

// emplace keeps an existing entry: with A recorded under 3, adding B returns A, so the caller can
// tell by comparing the result with obj.
CKSSerializable* CKSReader::AddSerializableObjectToMap(long id, CKSSerializable* obj)
{
    return m_objects.emplace(id, obj).first->second;
}

// Removes the entry and leaves the object alive; false means that nothing was recorded under the
// ID.
bool CKSReader::DelSerializableObjectFromMap(long id)
{
    return m_objects.erase(id) != 0;
}

CKSSerializable* CKSReader::GetSerializableObjectFor(long id) const
{
    const auto found = m_objects.find(id);
    return found == m_objects.end() ? nullptr : found->second;
}

// --- CKSWriter ---

CKSWriter::~CKSWriter() = default;

void CKSWriter::SetInt(const CKSString& key, int value)
{
    SetValue(key, CKSVariant(value));
}

void CKSWriter::SetAttributeAsInt(const CKSString& key, int value)
{
    SetInt(key, value);
}

void CKSWriter::SetLong(const CKSString& key, long value)
{
    SetValue(key, CKSVariant(value));
}

void CKSWriter::SetAttributeAsLong(const CKSString& key, long value)
{
    SetLong(key, value);
}

void CKSWriter::SetDouble(const CKSString& key, double value)
{
    SetValue(key, CKSVariant(value));
}

void CKSWriter::SetAttributeAsDouble(const CKSString& key, double value)
{
    SetDouble(key, value);
}

void CKSWriter::SetUnit(const CKSString& key, const CKSUnit& value)
{
    SetValue(key, CKSVariant(value.As(value.GetCommonUnitstring())));
}

void CKSWriter::SetUnit(const CKSString& key, const CKSUnit& value, const CKSString& unit)
{
    SetValue(key, CKSVariant(value.As(unit)));
}

// Pairs with GetUnit for the same unit: 2 m written in millimetres is stored as the bare number
// 2000, which another unit would misread.
void CKSWriter::SetUnit(const CKSString& key, const CKSUnit& value, CKSUnit::eUNITS unit)
{
    SetValue(key, CKSVariant(value.As(unit)));
}

void CKSWriter::SetBool(const CKSString& key, bool value)
{
    SetValue(key, CKSVariant(value));
}

// Stores a text variant, so reading it with GetAttributeAsBool depends on the variant's conversion
// from text to bool.
void CKSWriter::SetAttributeAsBool(const CKSString& key, const CKSString& value)
{
    SetString(key, value);
}

void CKSWriter::SetAttributeAsBool(const CKSString& key, bool value)
{
    SetBool(key, value);
}

void CKSWriter::SetString(const CKSString& key, const CKSString& value)
{
    SetValue(key, CKSVariant(value));
}

// --- Factory and manager ---

CKSSerializeFactory::~CKSSerializeFactory() = default;

CKSSerializeManager* CKSSerializeManager::_instance = nullptr;
bool CKSSerializeManager::_bNoInstance = false;

CKSSerializeManager* CKSSerializeManager::Instance()
{
    if (!_instance)
        _instance = new CKSSerializeManager();
    return _instance;
}

// Destroys the registrations but not the factories, which are held by address. Pointers taken from
// Instance before are invalid afterwards, and classes must be registered again with the next
// instance.
void CKSSerializeManager::Delete()
{
    if (!_instance)
        return;
    delete _instance;
    _instance = nullptr;
    _bNoInstance = true;
}

void CKSSerializeManager::RegisterAsSerializable(const CKSString& className, int version,
                                                 const CKSSerializeFactory& factory)
{
    // Assigning the new pointer frees an earlier registration of the same name.
    m_registry[className] = std::make_unique<Registration>(Registration{className, version, &factory});
}

std::unique_ptr<CKSSerializable> CKSSerializeManager::GetNewObject(const CKSString& className) const
{
    const auto found = m_registry.find(className);
    if (found == m_registry.end())
        return nullptr;
    // The name is passed on, so one factory can serve several classes.
    return found->second->factory->Create(className);
}

void CKSSerializeManager::EraseFromSerializableClassesMap(const CKSString& className)
{
    m_registry.erase(className);
}

CKSReader* CKSSerializeManager::GetReader(KSSerializeMode) const
{
    return nullptr;
}

CKSWriter* CKSSerializeManager::GetWriter(KSSerializeMode) const
{
    return nullptr;
}

} // namespace KS
