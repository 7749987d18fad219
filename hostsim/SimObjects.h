#pragma once
// The automation objects of the simulated host. Every object result is a new object (a new
// reference) that stands for one object of the project; collections are made per call too.
// Each answers its members by DISPID from the member tables, with the values of the project.
// As COM asks of every object, all the objects that stand for one object of the project answer
// IUnknown with one and the same pointer while any client holds it: the first of them asked
// for it, which is that object's identity from then on.
#include "hostsim/SimProject.h"
#include "platform/com/Interfaces.h"

#include <atomic>
#include <memory>
#include <string>

namespace hostsim {

// Reference counting shared by the host's objects. Live objects are known to the host, which
// sums their references (the references that clients still hold).
class SimObjectBase {
public:
    SimObjectBase(const SimObjectBase&) = delete;
    SimObjectBase& operator=(const SimObjectBase&) = delete;
    ULONG References() const { return m_refs.load(); }
    virtual std::string Label() const = 0; // "wall1 (IWall)"

protected:
    SimObjectBase();
    virtual ~SimObjectBase();
    ULONG AddReference() { return ++m_refs; }
    // Adds a reference unless the last one is gone already (the object is being destroyed).
    bool TryAddReference();
    ULONG ReleaseReference();

private:
    friend class Host; // links the live objects
    std::atomic<ULONG> m_refs{1};
    SimObjectBase* m_previousLive = nullptr;
    SimObjectBase* m_nextLive = nullptr;
};

// IDispatch as every object of the host has it: no type information, no names, references
// counted by SimObjectBase.
class SimDispatch : public SimObjectBase, public IDispatch {
public:
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) override;
};

// An object of the project: IDispatch for its interface's members; the application also
// offers the event connection point, and a font the standard font interface.
class SimObject final : public SimDispatch, public IConnectionPointContainer, public IFont {
public:
    // A new object with one reference.
    static IDispatch* Create(std::shared_ptr<const Project> project, int32_t index);
    ~SimObject() override;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Size(CY* size) override;
    HRESULT get_Bold(BOOL* bold) override;
    HRESULT get_Italic(BOOL* italic) override;
    HRESULT get_Underline(BOOL* underline) override;
    HRESULT get_Strikethrough(BOOL* strikethrough) override;
    HRESULT get_Weight(SHORT* weight) override;
    HRESULT get_Charset(SHORT* charset) override;

    std::string Label() const override;

private:
    SimObject(std::shared_ptr<const Project> project, int32_t index);
    const ObjectData& Data() const { return m_project->objects[static_cast<size_t>(m_index)]; }
    bool IsApplication() const;
    bool IsFont() const;
    // One font property through the font interface: its value, or the failure set for it.
    HRESULT FontProperty(const char* member, VARIANT& value);
    // The IUnknown of the project's object (a new reference): the object that is its identity,
    // or this one, which becomes it; null when there is no memory to note it.
    IUnknown* Identity() noexcept;

    std::shared_ptr<const Project> m_project;
    int32_t m_index;
    bool m_isIdentity = false;
};

// A collection of the project: Count (DISPID 1, get) and Item (DISPID 0, method, from 1).
class SimCollection final : public SimDispatch {
public:
    static IDispatch* Create(std::shared_ptr<const Project> project, std::vector<int32_t> items, std::string label);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    std::string Label() const override { return m_label + " (collection)"; }

private:
    SimCollection(std::shared_ptr<const Project> project, std::vector<int32_t> items, std::string label);

    std::shared_ptr<const Project> m_project;
    std::vector<int32_t> m_items;
    std::string m_label; // "story1.Walls"
};

} // namespace hostsim
