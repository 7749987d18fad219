/*
 * Holds a parsed program code as a small value type, and a plain record that carries such a
 * program next to the texts of a project and position. The name is the text form of the program:
 * it decides comparisons and whether the object counts as used, while group letter, number and
 * extension serve the queries. The record stores what its setters are given and checks nothing.
 */
#pragma once
// Which program and which project a module deals with: a program code (group letter, number and
// optional country extension after a ".") parsed into its parts, and the record of a project and
// of one position in it.
#include "ksStandard/KSString.h"

#include <cstdint>

namespace KS {

class CKSProgram {
public:
    // The values index the text table and bound the loop over it, so they must stay contiguous and
    // a new one needs its text there.
    enum EProgramExtension : int32_t { eKeine = 0, eDE = 1, eAT = 2, eCH = 3, eIT = 4, eEU = 5 };
    // eIntern must stay outside the range from eZorvane to eExtended: GetGruppe searches that
    // range by letter and falls back to eIntern.
    enum EGruppe : int32_t { eZorvane = 0, eBrasket = 1, eQuindel = 2, eExtended = 3, eIntern = 4 };

    CKSProgram() = default;
    explicit CKSProgram(const CKSString& code);

    CKSString GetName() const { return m_name; }
    long GetNumber() const { return m_number; }
    EProgramExtension GetExtension() const { return m_extension; }

    // -1, 0 or 1 by the collation of the names.
    int Compare(const CKSProgram& other) const;
    bool operator==(const CKSProgram& other) const { return Compare(other) == 0; }
    bool operator!=(const CKSProgram& other) const { return Compare(other) != 0; }
    bool operator<(const CKSProgram& other) const { return Compare(other) < 0; }

    static CKSString GetExtensionString(EProgramExtension extension);
    static EProgramExtension GetExtensionByName(const CKSString& text);
    // Replaces whatever follows the first "." of the name by the extension's text.
    void SetExtension(EProgramExtension extension);
    CKSString GetNameWithoutS() const;
    bool IsUsed() const { return !m_name.IsEmpty(); }
    EGruppe GetGruppe() const;
    void SetGruppe(EGruppe group);
    bool IsZorvane() const { return IsGroup('S'); }
    bool IsBrasket() const { return IsGroup('C'); }
    bool IsQuindel() const { return IsGroup('V'); }
    bool IsExtended() const { return IsGroup('X'); }
    // Unlike the letter tests above, this is also true for an unused program, since GetGruppe
    // gives eIntern for an empty name.
    bool IsInternal() const { return GetGruppe() == eIntern; }
    // An n below 1 accepts every number, so that the extension alone decides; IsDINModul does the
    // same.
    bool IsECModul(long n) const;
    bool IsDINModul(long n) const;
    // Compares the number with ec when a country extension is set and with din otherwise.
    bool IsDINorECProgram(long din, long ec) const;

protected:
    // Meant for a fresh object: an empty code returns early, and a code without an extension
    // leaves m_extension as it was.
    void SetValues(const CKSString& code);

private:
    bool IsGroup(char letter) const { return IsUsed() && m_group == letter; }
    bool HasCountryExtension() const { return m_extension >= eDE && m_extension <= eEU; }

    CKSString m_name;
    char m_group = '-';
    // Stays -1 when the code gives no number.
    int32_t m_number = -1;
    EProgramExtension m_extension = eKeine;
};

class CKSProjectInfo {
public:
    CKSString GetGroup() const { return m_group; }
    void SetGroup(const CKSString& v) { m_group = v; }
    CKSString GetProject() const { return m_project; }
    void SetProject(const CKSString& v) { m_project = v; }
    CKSString GetSubProject() const { return m_subProject; }
    void SetSubProject(const CKSString& v) { m_subProject = v; }
    CKSString GetPosName() const { return m_posName; }
    void SetPosName(const CKSString& v) { m_posName = v; }
    CKSString GetPosUUID() const { return m_posUUID; }
    void SetPosUUID(const CKSString& v) { m_posUUID = v; }
    CKSString GetPosDescription() const { return m_posDescription; }
    void SetPosDescription(const CKSString& v) { m_posDescription = v; }
    const CKSProgram& Program() const { return m_program; }
    // Replaces the whole program. Program() gives const access, so a changed program comes in
    // through a new code.
    void SetProgramName(const CKSString& code) { m_program = CKSProgram(code); }
    CKSString GetFileName() const { return m_fileName; }
    void SetFileName(const CKSString& v) { m_fileName = v; }
    CKSString GetCompleteFileName() const { return m_completeFileName; }
    void SetCompleteFileName(const CKSString& v) { m_completeFileName = v; }
    CKSString GetStatikDirectory() const { return m_statikDirectory; }
    void SetStatikDirectory(const CKSString& v) { m_statikDirectory = v; }
    CKSString GetModuleToLoad() const { return m_moduleToLoad; }
    void SetModuleToLoad(const CKSString& v) { m_moduleToLoad = v; }

private:
    CKSString m_group;
    CKSString m_project;
    CKSString m_subProject;
    CKSString m_posName;
    CKSString m_posUUID;
    CKSString m_posDescription;
    CKSProgram m_program;
    CKSString m_fileName;
    CKSString m_completeFileName;
    CKSString m_statikDirectory;
    CKSString m_moduleToLoad;
};

} // namespace KS
