/*
 * Exports terrains as a tree and the geodetic points as one flat object. A terrain makes its
 * sub-terrains in CollectChildren, where its nesting place decides through the shared walk which
 * ones become children; ClearChildren undoes this. WriteProperties then covers a terrain's own
 * values without touching the children. The geodetic points come from the application object as a
 * variant array, which is checked for shape and completeness before the first point is written.
 */
#include "KtHxmExport/model/Terrain.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/RunState.h"
#include "KtHxmExport/model/StringTable.h"

#include <array>
#include <stdexcept>

// ---- CKtTerrain ---------------------------------------------------------------------------------

CKtTerrain::CKtTerrain(const ITerrain& terrain, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth,
                       CKtNestedWalk* walk)
    : CKtMasterObject(document, parentElement), m_terrain(CopyHostObject(terrain)),
      m_place(CKtNesting::Terrains, depth, walk)
{
}

void CKtTerrain::CollectChildren(CKtObjectArray& children)
{
    if (m_terrain) {
        auto subTerrains = m_terrain->GetSubTerrains();
        // Outside a run there is no run state, and a null pointer is passed in place of the run's
        // terrain walk.
        CKtRunState* run = GetRunState();
        m_place.TakeMembers(*m_terrain, subTerrains, run ? &run->terrains : nullptr,
                            [this](ITerrain& sub, CKtNestedWalk& walk) {
                                // The child sits one level deeper and gets the same walk as its
                                // siblings: a root terrain has depth 0, its sub-terrains 1, and
                                // theirs 2.
                                AddChild(std::make_unique<CKtTerrain>(sub, GetDocument(), GetOwnElement(),
                                                                      m_place.Depth() + 1, &walk));
                            });
    }
    // This also runs without a host terrain, so the caller's array is still handled by the base
    // class.
    CopyChildren(children);
}

void CKtTerrain::ClearChildren()
{
    // The children were given a pointer to the walk, so they are cleared before this terrain
    // leaves its place in it.
    CKtMasterObject::ClearChildren();
    m_place.Leave();
}

void CKtTerrain::CreateElement()
{
    if (m_terrain)
        CreateObjectElement("ITerrain", FormatInt(m_terrain->GetID()));
}

int CKtTerrain::WriteProperties()
{
    return WriteCaught(m_terrain != nullptr, [this] {
        ITerrain& terrain = *m_terrain;
        namespace m = host::members::ITerrain;
        WriteMembers(terrain, {m::AmbientCoefficient, m::Area, m::AreaFormula, m::DiffuseCoefficient, m::DiffuseColor,
                               m::FacetteLenght, m::Flags, m::Height, m::HighlightExponent, m::Name, m::Remark,
                               m::SpecularCoefficient, m::SpecularColor, m::Transparency, m::Transparent, m::Type,
                               m::Umfang, m::Umfangsformel});
        // The result of GetTransformation is not consulted: nine values are written in any case,
        // with 0 for those the host does not set. The array and the names below must keep the same
        // length and order, since index i links them: tr[4] goes out as "TrY2", tr[8] as "TrZ3".
        std::array<float, 9> tr{};
        terrain.GetTransformation(tr[0], tr[1], tr[2], tr[3], tr[4], tr[5], tr[6], tr[7], tr[8]);
        const char* names[] = {"TrX1", "TrY1", "TrZ1", "TrX2", "TrY2", "TrZ2", "TrX3", "TrY3", "TrZ3"};
        for (size_t i = 0; i < tr.size(); ++i)
            AddProperty(names[i], FormatFloat(tr[i]));
        LONG style = 0, color = 0;
        terrain.GetBorder(style, color);
        AddProperty("BorderStyle", FormatInt(style));
        AddProperty("BorderColor", FormatInt(color));
        WriteTextureProperty("Texture", terrain.GetTexture());
        auto outline = terrain.Polygon();
        WritePointList("Polygon", outline);
    });
}

void CKtTerrain::CountObject(CKtProjectStructure& structure)
{
    structure.CountTerrain();
}

std::string CKtTerrain::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_TERRAIN);
}

// ---- CKtGlobalGeodeticPoints --------------------------------------------------------------------

CKtGlobalGeodeticPoints::CKtGlobalGeodeticPoints(const IKelto& application, XML_DOMDocument* document,
                                                 XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_application(CopyHostObject(application))
{
}

void CKtGlobalGeodeticPoints::CollectChildren(CKtObjectArray& children)
{
    // Geodetic points are written as properties, not as child objects, so nothing is added here.
    CopyChildren(children);
}

void CKtGlobalGeodeticPoints::CreateElement()
{
    if (m_application)
        CreateObjectElement("IGlobalGeodeticPoints", {});
}

// The points of an R4 array of two dimensions whose first runs over X, Y, Z (0 to 2) and whose
// second, from 0, over the points; any other value writes nothing. Points that cannot all be
// copied fail the object.
int CKtGlobalGeodeticPoints::WriteProperties()
{
    return WriteCaught(m_application != nullptr, [this] {
        const COleVariant value = m_application->GeodeticPoints();
        const auto array = host::ReadFloatArray(value);
        // The null test has to come first, because the later tests read through the array. Bounds
        // 0 to 2 in the first dimension give the three coordinates.
        if (!array || array->dims != 2 || array->lowerBound[0] != 0 || array->upperBound[0] != 2 ||
            array->lowerBound[1] != 0)
            return;
        // The upper bound is inclusive: 4 means 5 points, which need 15 values. An upper bound of
        // -1 gives 0 points, and the loop writes nothing.
        const LONG count = array->upperBound[1] + 1;
        // Testing before the loop keeps a partial list out of the element: with 5 points and 12
        // values, not one point is written.
        if (array->values.size() != static_cast<size_t>(count) * 3)
            throw std::runtime_error("the geodetic points could not be copied");
        for (LONG point = 0; point < count; ++point) {
            // The empty property opens the entry for one point, so it has to precede its X, Y and
            // Z.
            AddProperty("GeodeticPoint", {});
            AddSubProperty("X", FormatFloat(*array->At(0, point)));
            AddSubProperty("Y", FormatFloat(*array->At(1, point)));
            AddSubProperty("Z", FormatFloat(*array->At(2, point)));
        }
    });
}

// Geodetic points have no counter in the project structure.
void CKtGlobalGeodeticPoints::CountObject(CKtProjectStructure&) {}

std::string CKtGlobalGeodeticPoints::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_GEODETIC_POINTS);
}
