#pragma once
// The environment: a hierarchical configuration and data store of sections, blocks and data
// elements, addressed by section name and a path of element names, with a text form.
//
// Values are kept as text and converted on each access. Longs are 32-bit values: readers
// saturate at the limits, setters refuse values beyond them. The classes take no locks.
#include "ksclb/KsApi.h"

#include <cstdarg>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::file {
struct FileIdentity;
}

namespace KS {

enum EKSEnvError : int {
    KSENV_OK = 0,
    KSENV_NOT_DATA = -1,
    KSENV_BLOCK = -2,
    KSENV_NOT_FOUND = -4,
    KSENV_SYNTAX = -5,
    KSENV_EMPTY_PATH = -6,
    KSENV_SMALL_BUFFER = -7,
    KSENV_DEPENDANTS = -8,
    KSENV_FAILED = -10,
};

enum EKSEnvElementType : int {
    KSENV_TYPE_NONE = -1,
    KSENV_TYPE_DATA = 0,
    KSENV_TYPE_BLOCK = 1,
    KSENV_TYPE_SECTION = 2,
};

class CKSEnv;
class CKSEnvBlock;
class CKSEnvDataElement;
class CKSEnvSection;
class CKSEnvReader;

// The deepest nesting of a tree: a section is level 1, each block below it one more.
constexpr int kEnvMaxDepth = 256;

class KSCLB_CXX_API CKSEnvElement {
public:
    virtual CKSEnv* GetEnv() const;
    virtual CKSEnvBlock* ToEnvBlock() { return nullptr; }
    virtual const CKSEnvBlock* ToEnvBlock() const { return nullptr; }
    virtual CKSEnvDataElement* ToEnvDataElement() { return nullptr; }
    virtual const CKSEnvDataElement* ToEnvDataElement() const { return nullptr; }
    virtual CKSEnvSection* ToEnvSection() { return nullptr; }
    virtual const CKSEnvSection* ToEnvSection() const { return nullptr; }
    virtual bool CheckName(const char* name) const;
    virtual ~CKSEnvElement();

    CKSEnvElement(const CKSEnvElement&) = delete;
    CKSEnvElement& operator=(const CKSEnvElement&) = delete;

    const char* GetName() const { return m_name; }
    CKSEnvBlock* GetParent() const { return m_parent; }
    CKSEnvElement* GetSuccElem() const { return m_next; }
    bool SetName(const char* name);

    // Nodes are allocated and freed through these, freed with the unsized delete: a node that
    // the reader made holds its texts in the same allocation, behind its own fields, so that
    // it is larger than its class.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
    {
        return ::operator new(size, tag);
    }
    static void operator delete(void* node) noexcept { ::operator delete(node); }
    static void operator delete(void* node, const std::nothrow_t& tag) noexcept { ::operator delete(node, tag); }

protected:
    explicit CKSEnvElement(const char* name);
    // Frees a text of this node (array delete) unless it lies in the node's own allocation.
    void FreeText(char* text) const;

private:
    friend class CKSEnvBlock;
    friend class CKSEnv;
    friend class CKSEnvReader;
    void SetParent(CKSEnvBlock* block) { m_parent = block; }
    void PutName(char* text);

    char* m_name = nullptr;
    CKSEnvBlock* m_parent = nullptr;
    CKSEnvElement* m_next = nullptr;
    // The room behind the node's fields that holds its texts as the reader made them; none for
    // a node made with new. A text there is never freed on its own: it goes with the node.
    const char* m_ownTexts = nullptr;
    size_t m_ownRoom = 0;
};

class KSCLB_CXX_API CKSEnvDataElement : public CKSEnvElement {
public:
    CKSEnvDataElement(const char* name, const char* text);
    CKSEnvDataElement(const char* name, long value);
    CKSEnvDataElement(const char* name, double value);
    CKSEnvDataElement(const char* name, float value);
    ~CKSEnvDataElement() override;

    CKSEnvDataElement* ToEnvDataElement() override { return this; }
    const CKSEnvDataElement* ToEnvDataElement() const override { return this; }

    const char* GetString() const { return m_value; }
    EKSEnvError GetString(unsigned long size, char* buf) const;
    unsigned long GetDataLength() const;
    EKSEnvError GetLong(long& value) const;
    long GetLong() const;
    EKSEnvError GetDouble(double& value) const;
    double GetDouble() const;
    EKSEnvError GetFloat(float& value) const;
    float GetFloat() const;
    EKSEnvError GetLongs(long& count, long* out) const;
    EKSEnvError GetDoubles(long& count, double* out) const;
    EKSEnvError GetStrings(long& count, long size, char** out) const;
    EKSEnvError GetArraySize(long& count, long& maxLen) const;
    EKSEnvError GetBinary(long* len, char* buf) const;

    EKSEnvError SetLong(long value);
    EKSEnvError SetDouble(double value);
    EKSEnvError SetFloat(float value);
    EKSEnvError SetString(const char* text);
    EKSEnvError SetLongs(long count, const long* values);
    EKSEnvError SetDoubles(long count, const double* values);
    EKSEnvError SetStrings(long count, const char** texts);
    EKSEnvError SetBinary(unsigned long len, const char* data);

private:
    friend class CKSEnvReader;
    // Takes text (length characters) as the value.
    void PutData(char* text, size_t length);
    char* GetBuffer(size_t size);
    EKSEnvError TakeFormatted(const std::string& text);

    char* m_value = nullptr;
    size_t m_room = 0; // bytes of the value buffer
};

class KSCLB_CXX_API CKSEnvBlock : public CKSEnvElement {
public:
    explicit CKSEnvBlock(const char* name);
    ~CKSEnvBlock() override;

    CKSEnvBlock* ToEnvBlock() override { return this; }
    const CKSEnvBlock* ToEnvBlock() const override { return this; }

    long GetElemCount() const { return static_cast<long>(m_count); }
    long GetElemCount(const char* name) const;
    CKSEnvElement* GetFirstElement() const { return m_first; }
    CKSEnvElement* GetNextElement(const CKSEnvElement* element) const;
    CKSEnvElement* GetElement(const char* name, long index = 1) const;
    CKSEnvDataElement* GetDataElement(const char* name, long index = 1) const;
    CKSEnvBlock* GetBlock(const char* name, long index = 1) const;
    void GetElems(std::vector<CKSEnvElement*>& out) const;
    void GetElemNames(std::vector<std::string>& out) const;

    bool InsertElement(CKSEnvElement* element);
    bool InsertElementBefore(CKSEnvElement* element, CKSEnvElement* before);
    bool RemoveElement(CKSEnvElement* element, bool destroy);
    bool ReplaceElement(CKSEnvElement* oldElement, CKSEnvElement* newElement);
    void ElemNameChanged(CKSEnvElement* element);

private:
    friend class CKSEnv;
    friend class CKSEnvElement;
    friend class CKSEnvReader;
    // The child index: the named children by name (byte-wise order), each name's children in
    // the order they were filed, so that the n-th child of a name is found at once however many
    // share it. Nameless children are only counted.
    //
    // A block is indexed only once it needs to be: while it holds at most kSmallBlock children
    // that were all appended (and some perhaps removed), the order they were filed in is their
    // chain order, and a walk along the chain finds a name as fast as the index would. The
    // index is built when the block grows beyond that or when a child is filed out of chain
    // order (inserted before another, put in another's place, renamed); it stays from then on.
    using Group = std::vector<CKSEnvElement*>;
    struct Index {
        std::map<std::string, Group, std::less<>> byName;
        Group nameless;
        // Files the element after all of its name.
        void File(CKSEnvElement* element);
    };
    static constexpr size_t kSmallBlock = 16;

    // A node that may become a child: not a section, without parent, not this block or one of
    // its ancestors, and not making the tree deeper than kEnvMaxDepth.
    bool Acceptable(CKSEnvElement* element) const;
    // The children of a name (nameless ones for none) in an indexed block; none when there are
    // none.
    Group* FindGroup(const char* name);
    const Group* FindGroup(const char* name) const;
    // Whether an element of that name, put directly after before in the index, is the first of
    // its name: before is the last of its name and the next name in the index is that name.
    bool FollowsDirectly(const CKSEnvElement* before, const char* name) const;
    // Builds the index from the chain when the block has none yet.
    void BuildIndex();
    // Files a child that is not in the chain yet (unless the block is indexed).
    void InsertElementIntoContainer(CKSEnvElement* element);
    void RemoveElementFromContainer(CKSEnvElement* element);
    void AppendToChain(CKSEnvElement* element);
    // Takes old out and puts new in its place; old is detached, not destroyed.
    bool SwapElement(CKSEnvElement* oldElement, CKSEnvElement* newElement);
    CKSEnvElement* CreateNewElement(const char* name, long index, EKSEnvElementType type);

    std::unique_ptr<Index> m_index; // none until it is built
    size_t m_count = 0;
    CKSEnvElement* m_first = nullptr;
    CKSEnvElement* m_last = nullptr;
};

class KSCLB_CXX_API CKSEnvSection : public CKSEnvBlock {
public:
    explicit CKSEnvSection(const char* name);
    CKSEnv* GetEnv() const override { return m_env; }
    CKSEnvSection* ToEnvSection() override { return this; }
    const CKSEnvSection* ToEnvSection() const override { return this; }
    bool CheckName(const char* name) const override;

private:
    friend class CKSEnv;
    void SetEnv(CKSEnv* env) { m_env = env; }
    CKSEnv* m_env = nullptr;
};

class KSCLB_CXX_API CKSEnv {
public:
    enum EEnvReadMode : int { ENV_READ_WRAPPED = 0, ENV_READ_NOT_WRAPPED = 1, ENV_READ_AUTO = 2 };

    // A parsed path: elements {name, index} and the printed form.
    class KSCLB_CXX_API CKSEnvPath {
    public:
        struct CKSEnvPathElem {
            std::string name;
            long index = 1;
        };
        CKSEnvPath(const char* section, const char* path, char delimiter);
        size_t Count() const { return m_elems.size(); }
        const CKSEnvPathElem& operator[](size_t i) const;
        const std::string& Section() const { return m_section; }
        std::string Print() const;
        // False when an index does not fit 32 bits.
        bool Valid() const { return m_valid; }

    private:
        std::vector<CKSEnvPathElem> m_elems;
        std::string m_section;
        char m_delimiter;
        bool m_valid = true;
    };

    static CKSEnv* CreateEnv(long id, CKSEnv* parent);
    static EKSEnvError DestroyEnv(CKSEnv* env, bool chain);
    static EKSEnvElementType GetElementType(const CKSEnvElement* element);
    static bool CheckElementName(const char* name, char delimiter);
    static bool CheckSectionName(const char* name);
    static EKSEnvError BuildPath(char delimiter, unsigned long size, char* buf, const char* first, ...);
    static EKSEnvError BuildPathVA(char delimiter, unsigned long size, char* buf, const char* first,
                                   va_list args);
    static void FreeString(char* text);

    CKSEnv(const CKSEnv&) = delete;
    CKSEnv& operator=(const CKSEnv&) = delete;

    long GetID() const { return m_id; }
    bool IsSubEnv() const { return m_isSub; }
    CKSEnvSection* GetFirstSection() const { return m_firstSection; }
    CKSEnvElement* GetSubEnvRootElement() const { return m_root; }
    EKSEnvError GetLastError() const { return m_lastError; }
    EKSEnvError SetLastError(EKSEnvError e) const { m_lastError = e; return e; }
    void ResetLastError() const { m_lastError = KSENV_OK; }
    char GetDelimiter() const { return m_delimiter; }
    const char* GetStrDelimiter() const { return m_strDelimiter; }
    char SetDelimiter(char c);
    long GetFileMTime() const;
    bool CheckElementName(const char* name) const { return CheckElementName(name, m_delimiter); }

    // Sections
    CKSEnvSection* GetSection(const char* name) const;
    CKSEnvSection* GetNextSection(const CKSEnvSection* section) const;
    EKSEnvError GetSections(std::vector<CKSEnvSection*>& out) const;
    EKSEnvError GetSectionNames(std::vector<std::string>& out) const;
    bool InsertSection(CKSEnvSection* section);
    CKSEnvSection* InsertSection(const char* name);
    bool InsertSectionBefore(CKSEnvSection* section, CKSEnvSection* before);
    void DeleteSection(CKSEnvSection* section);
    EKSEnvError DeleteSection(const char* name);
    void DeleteEnvironmentSections();

    // Nodes by address
    CKSEnvElement* GetElement(const char* section, const char* path, bool exact = true,
                              bool useDefaults = true) const;
    CKSEnvDataElement* GetDataElement(const char* section, const char* path, bool exact = true,
                                      bool useDefaults = true) const;
    CKSEnvBlock* GetBlock(const char* section, const char* path, bool exact = true,
                          bool useDefaults = true) const;
    CKSEnvElement* GetPosElement(const char* section, const char* path, long pos, bool exact = true,
                                 bool useDefaults = true) const;
    CKSEnvElement* GetNextElement(const CKSEnvElement* element) const;
    EKSEnvError GetElems(const char* section, const char* path, bool exact,
                         std::vector<CKSEnvElement*>& out) const;
    long GetElemNames(const char* section, const char* path, bool exact,
                      std::vector<std::string>& out) const;
    long CountElements(const char* section, const char* path, bool exact) const;
    long CountPath(const char* section, const char* path, bool exact) const;
    bool DeleteElement(CKSEnvElement* element);
    EKSEnvError Delete(const char* section, const char* path);
    EKSEnvError Rename(const char* section, const char* path, const char* newName);

    // Typed values
    EKSEnvError GetLong(const char* section, const char* path, long& value) const;
    long GetLong(const char* section, const char* path) const;
    EKSEnvError GetDouble(const char* section, const char* path, double& value) const;
    double GetDouble(const char* section, const char* path) const;
    EKSEnvError GetString(const char* section, const char* path, long size, char* buf) const;
    const char* GetString(const char* section, const char* path) const;
    EKSEnvError GetBinary(const char* section, const char* path, long* len, char* buf) const;
    EKSEnvError GetLongs(const char* section, const char* path, long& count, long* out) const;
    EKSEnvError GetDoubles(const char* section, const char* path, long& count, double* out) const;
    EKSEnvError GetStrings(const char* section, const char* path, long& count, long size,
                           char** out) const;
    EKSEnvError GetArraySize(const char* section, const char* path, bool exact, long& count,
                             long& maxLen) const;
    unsigned long GetDataLength(const char* section, const char* path, bool exact) const;
    EKSEnvError SetLong(const char* section, const char* path, long value);
    EKSEnvError SetDouble(const char* section, const char* path, double value);
    EKSEnvError SetString(const char* section, const char* path, const char* value);
    EKSEnvError SetBinary(const char* section, const char* path, unsigned long len, const char* data);
    EKSEnvError SetLongs(const char* section, const char* path, long count, const long* values);
    EKSEnvError SetDoubles(const char* section, const char* path, long count, const double* values);
    EKSEnvError SetStrings(const char* section, const char* path, long count, const char** texts);

    // Default chain
    void AttachAsLastDefault(CKSEnv* env);
    CKSEnv* DetachDefaultChain();
    CKSEnv* GetDefaultEnv() const { return m_default; }

    // Sub-environments
    CKSEnv* OpenSubenv(CKSEnvElement* element);
    CKSEnv* OpenSubenv(const char* section, const char* path, bool exact);
    CKSEnv* CreateSubenv(const char* section, const char* path);

    EKSEnvError BuildPath(unsigned long size, char* buf, const char* first, ...) const;

    // Text (KSEnvReader.cpp, KSEnvWriter.cpp)
    EKSEnvError ReadFile(const char* path, EEnvReadMode mode);
    EKSEnvError ReadString(const char* text, EEnvReadMode mode);
    bool WriteFile(const char* path, bool wrap) const;
    char* WriteString(bool wrap) const;

private:
    friend class CKSEnvReader;
    friend struct KSEnvAccess;
    CKSEnv(long id, CKSEnv* parent);
    explicit CKSEnv(CKSEnvElement* root);
    ~CKSEnv();

    void SetFileMTime(long t);
    CKSEnvElement* SearchProc(const char* section, const CKSEnvPath& path, bool exact) const;
    CKSEnvElement* CommonSearch(const CKSEnvPath& path, bool exact, CKSEnvElement* start) const;
    static CKSEnvElement* SearchInTree(CKSEnvBlock* block, const CKSEnvPath::CKSEnvPathElem& elem);
    CKSEnvElement* FindElement(const char* section, const char* path, long pos, bool exact) const;
    CKSEnvElement* SetPosBlock(CKSEnvElement* node, long pos) const;
    CKSEnvElement* SetPosEnv(long pos) const;
    CKSEnvElement* CreatePath(const char* section, const char* path, EKSEnvElementType type);
    CKSEnvDataElement* GetOrCreateEnvDataElement(const char* section, const char* path);
    bool ReplaceElement(CKSEnvElement* oldElement, CKSEnvElement* newElement);
    void AddSubEnv(CKSEnv* sub);
    void RemoveSubEnv(CKSEnv* sub);
    std::string LastWord(const char* path) const;
    long CountInSectionOrSubenvRoot(const char* section) const;
    CKSEnvElement* LookupHere(const char* section, const char* path, bool exact) const;
    // One environment's part of GetElement and GetPosElement; onward tells that the lookup
    // goes on in the default environment.
    CKSEnvElement* ElementHere(const char* section, const char* path, bool exact, bool useDefaults,
                               bool& onward) const;
    CKSEnvElement* PosElementHere(const char* section, const char* path, long pos, bool exact,
                                  bool useDefaults, bool& onward) const;
    // Where a lookup that failed here goes on: the default environment (a sub-environment's
    // owner's).
    const CKSEnv* NextDefault() const;
    // Runs here on this environment and on the default chain as long as it asks to go on; every
    // environment passed takes the last one's error. A loop in the chain ends in nothing found.
    template <class Here>
    CKSEnvElement* AlongDefaultChain(Here here) const;
    // The data element of a getter, with its error stored; none when it has none.
    const CKSEnvDataElement* ValueElement(const char* section, const char* path, EKSEnvError& e) const;
    void RootDestroyed(const CKSEnvElement* node);
    // A view on oldRoot is now one on newRoot.
    void MoveRoot(const CKSEnvElement* oldRoot, CKSEnvElement* newRoot);

    char m_delimiter = '@';
    char m_strDelimiter[2] = {'@', '\0'};
    long m_id = 0;
    mutable EKSEnvError m_lastError = KSENV_OK;
    long m_dependants = 0;
    long m_fileTime = -1;
    // The file that ReadFile last read: its path as given and which file it was (none: there was
    // no file). Written back to that path, the contents go only into that same file (or, when
    // there was none, only where there is still none), and nowhere when the read failed.
    struct ReadFrom {
        std::string path;
        bool failed = false;
        std::shared_ptr<const platform::file::FileIdentity> file;
    };
    mutable ReadFrom m_readFrom;
    long m_sectionCount = 0;
    CKSEnvSection* m_firstSection = nullptr;
    CKSEnvSection* m_lastSection = nullptr;
    CKSEnv* m_owner = nullptr;
    CKSEnvElement* m_root = nullptr;
    CKSEnv* m_default = nullptr;
    std::vector<CKSEnv*> m_subEnvs;
    bool m_isSub = false;
};

} // namespace KS
