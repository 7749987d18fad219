/*
 * Evaluates and differentiates three kinds of curve at a position made of an x and a side. Segment
 * curves pick the segment for the position and read it in its own abscissa, polynomials sum their
 * terms, and splines search the piece and evaluate its cubic. Spline coefficients are computed
 * when points are set, so evaluation just reads them. Derivatives are new objects that leave their
 * source as it is; a spline's derivative holds a copy of the points and counts up the order.
 */
#include "ksStandard/KSFktVerlauf.h"

#include "ksStandard/KSEps.h"
#include "ksStandard/KSFktElementar.h"

#include <algorithm>
#include <cmath>

namespace KSFkt {

namespace {

constexpr double kInf = KS::CKSMath::cINFINITE;

double Eps()
{
    return KS::EpsDouble().AsDouble();
}

// The position at the same side, shifted to the segment's own abscissa.
Stelle Shifted(const Stelle& s, double origin)
{
    return Stelle(s.Wert() - origin, s.IstRechteStelle());
}

using SplinePoints = std::vector<Spline::Splinestuetzstelle>;

// Index of the piece that holds x: the last point at or left of x, the first piece left of all.
size_t PieceIndex(const SplinePoints& points, double x)
{
    // The points must be in ascending x and not empty; callers return early below two points. With
    // points at 0, 1, 2 and x = 1.5, k = 1 moves i to 1, k = 2 moves j to 2, and piece 1 is the
    // answer.
    size_t i = 0;
    size_t j = points.size();
    while (j > i + 1) {
        const size_t k = (i + j) / 2;
        if (points[k].x <= x)
            i = k;
        else
            j = k;
    }
    return i;
}

bool OutsideWithoutExtrapolation(const SplinePoints& points, bool extrapolate, double x)
{
    return !extrapolate && (points.front().x > x || points.back().x < x);
}

} // namespace

// --- Verlauf ---

Verlauf::Verlauf(double startAbscissa, double endAbscissa)
    : m_points{{startAbscissa, 0.0, Konstante::Create(0.0)}}, m_end(endAbscissa)
{
}

void Verlauf::AddStuetzstelle(double x, FunktionPtr f)
{
    // The offset is worked out before push_back, which may reallocate and leave this reference
    // dangling. If the last segment is x^2 from abscissa 2 with offset 5, a point at 4 reads it at
    // 2 and gets 4 + 5 = 9.
    const Stuetzstelle& last = m_points.back();
    const Stelle t(x - last.abscissa, true);
    double y = 0.0;
    if (Zulaessig(last.segment, t))
        y = WertVon(last.segment, t) + last.offset;
    m_points.push_back({x, y, std::move(f)});
}

void Verlauf::AddStuetzstelle(double x, double y, FunktionPtr f)
{
    m_points.push_back({x, y, std::move(f)});
}

// The binary search relies on ascending abscissas. The pointer goes into m_points, so adding a
// point can invalidate it.
const Verlauf::Stuetzstelle* Verlauf::SegmentFor(const Stelle& s) const
{
    const auto behind = std::partition_point(m_points.begin(), m_points.end(),
        [&s](const Stuetzstelle& p) { return KS::Less(p.abscissa, s); });
    if (behind == m_points.begin())
        return nullptr;
    return &*(behind - 1);
}

double Verlauf::Funktionswert(const Stelle& s) const
{
    const Stuetzstelle* p = SegmentFor(s);
    if (!p)
        return 0.0;
    return WertVon(p->segment, Shifted(s, p->abscissa)) + p->offset;
}

bool Verlauf::IstZulaessig(const Stelle& s) const
{
    const double x = s.Wert();
    const double e = Eps();
    const double x0 = m_points.front().abscissa;
    // At the ends just the inner side passes: for a curve from 0 to 10, the left side of 0 and the
    // right side of 10 are refused, within the tolerance.
    if (x < x0 - e || (std::fabs(x - x0) <= e && s.IstLinkeStelle()))
        return false;
    if (x > m_end + e || (std::fabs(x - m_end) <= e && s.IstRechteStelle()))
        return false;
    const Stuetzstelle* p = SegmentFor(s);
    return p && Zulaessig(p->segment, Shifted(s, p->abscissa));
}

// m is raised if need be, not set: it ends as the largest of its old value, the curve's start and
// the first segment's shifted lower bound.
void Verlauf::CalcZulaessigMinX(double& m) const
{
    const Stuetzstelle& first = m_points.front();
    if (m < first.abscissa)
        m = first.abscissa;
    const double bound = MinXVon(first.segment) + first.abscissa;
    if (m < bound)
        m = bound;
}

void Verlauf::CalcZulaessigMaxX(double& m) const
{
    const Stuetzstelle& last = m_points.back();
    if (m > m_end)
        m = m_end;
    const double bound = MaxXVon(last.segment) + last.abscissa;
    if (m > bound)
        m = bound;
}

FunktionPtr Verlauf::Ableitung() const
{
    auto derivative = std::make_shared<Verlauf>(*this);
    for (Stuetzstelle& p : derivative->m_points) {
        p.offset = 0.0;
        p.segment = AbleitungVon(p.segment);
    }
    return derivative;
}

std::unique_ptr<Funktion> Verlauf::Clone() const
{
    return std::make_unique<Verlauf>(*this);
}

// --- Polynom ---

Polynom::Polynom(long degree)
{
    const long n = std::max(degree, -1L);
    m_terms.reserve(static_cast<size_t>(n + 1));
    for (long i = 0; i <= n; ++i)
        m_terms.emplace_back(Konstante::Create(0.0), Potenz::Create(X::Create(), n - i));
}

void Polynom::SetKoeffizient(long i, double c)
{
    if (!HasTerm(i))
        return;
    m_terms[static_cast<size_t>(i)].SetFunktionLinks(Konstante(c));
}

double Polynom::Koeffizient(long i) const
{
    if (!HasTerm(i))
        return 0.0;
    return WertVon(m_terms[static_cast<size_t>(i)].FktLinks(), Stelle(0.0, true));
}

double Polynom::Funktionswert(const Stelle& s) const
{
    double sum = 0.0;
    for (const Produkt& term : m_terms)
        sum += term(s);
    return sum;
}

FunktionPtr Polynom::Ableitung() const
{
    // Index i stays while its power drops by one: 3x^2 + 4x + 5 has n = 2 and gives 3 * 2 = 6 and
    // 4 * 1 = 4, thus 6x + 4. The constant term falls away.
    const long n = Grad();
    auto derivative = std::make_shared<Polynom>(n - 1);
    for (long i = 0; i < n; ++i)
        derivative->SetKoeffizient(i, Koeffizient(i) * static_cast<double>(n - i));
    return derivative;
}

std::unique_ptr<Funktion> Polynom::Clone() const
{
    return std::make_unique<Polynom>(*this);
}

// --- Spline ---

void Spline::SetStuetzstellen(const std::vector<Punkt>& points)
{
    for (const Punkt& p : points) {
        // A NaN in x would break the ordering std::sort needs.
        if (std::isfinite(p.GetX()) && std::isfinite(p.GetY()))
            m_points.push_back({p.GetX(), p.GetY(), 0.0, 0.0, 0.0});
    }
    // This order is needed: the coefficients divide by the distance between neighbouring x, so the
    // points must be ascending and without coinciding x.
    SortiereUndBereinigePunkte();
    ErzeugeSplinedaten();
}

std::vector<double> Spline::Stuetzstellen() const
{
    std::vector<double> xs;
    xs.reserve(m_points.size());
    for (const Splinestuetzstelle& p : m_points)
        xs.push_back(p.x);
    return xs;
}

void Spline::SortiereUndBereinigePunkte()
{
    std::sort(m_points.begin(), m_points.end(),
              [](const Splinestuetzstelle& a, const Splinestuetzstelle& b) { return a.x < b.x; });
    const double e = Eps();
    const auto kept = std::unique(m_points.begin(), m_points.end(),
        [e](const Splinestuetzstelle& keptPoint, const Splinestuetzstelle& next) {
            return std::fabs(next.x - keptPoint.x) <= e;
        });
    m_points.erase(kept, m_points.end());
}

// Forsythe, Malcolm and Moler's SPLINE: the third derivative at each end equals that of the
// cubic through the four end points. During the computation d holds the interval lengths and c
// first the right-hand side, then the second-derivative measure. Indexes are 0-based here.
void Spline::ErzeugeSplinedaten()
{
    SplinePoints& p = m_points;
    const size_t n = p.size();
    if (n < 2)
        return;
    if (n == 2) {
        p[0].b = (p[1].y - p[0].y) / (p[1].x - p[0].x);
        p[0].c = p[0].d = 0.0;
        p[1].b = p[0].b;
        p[1].c = p[1].d = 0.0;
        return;
    }
    p[0].d = p[1].x - p[0].x;
    p[1].c = (p[1].y - p[0].y) / p[0].d;
    // p[i].c still holds the slope of the interval to the left, so p[i + 1].c must be set before
    // the difference is taken.
    for (size_t i = 1; i + 1 < n; ++i) {
        p[i].d = p[i + 1].x - p[i].x;
        p[i].b = 2.0 * (p[i - 1].d + p[i].d);
        p[i + 1].c = (p[i + 1].y - p[i].y) / p[i].d;
        p[i].c = p[i + 1].c - p[i].c;
    }
    // With three points both end right-hand sides stay 0, which makes the second derivative
    // constant: (0,0), (1,1), (2,4) end with c = 1 and d = 0, the parabola x^2.
    p[0].b = -p[0].d;
    p[n - 1].b = -p[n - 2].d;
    p[0].c = 0.0;
    p[n - 1].c = 0.0;
    if (n > 3) {
        p[0].c = p[2].c / (p[3].x - p[1].x) - p[1].c / (p[2].x - p[0].x);
        p[n - 1].c = p[n - 2].c / (p[n - 1].x - p[n - 3].x) - p[n - 3].c / (p[n - 2].x - p[n - 4].x);
        p[0].c = p[0].c * p[0].d * p[0].d / (p[3].x - p[0].x);
        p[n - 1].c = -p[n - 1].c * p[n - 2].d * p[n - 2].d / (p[n - 1].x - p[n - 4].x);
    }
    // Forward elimination, then back substitution, on a tridiagonal system whose off-diagonals are
    // the interval lengths in d.
    for (size_t i = 1; i < n; ++i) {
        const double t = p[i - 1].d / p[i - 1].b;
        p[i].b = p[i].b - t * p[i - 1].d;
        p[i].c = p[i].c - t * p[i - 1].c;
    }
    p[n - 1].c = p[n - 1].c / p[n - 1].b;
    for (size_t i = n - 1; i-- > 0;)
        p[i].c = (p[i].c - p[i].d * p[i + 1].c) / p[i].b;
    // This must come before the loop, which overwrites the interval length in p[n - 2].d and
    // scales p[n - 2].c.
    p[n - 1].b = (p[n - 1].y - p[n - 2].y) / p[n - 2].d + p[n - 2].d * (p[n - 2].c + 2.0 * p[n - 1].c);
    // Going upwards keeps p[i + 1].c unscaled while piece i needs it; c is multiplied by 3 last
    // because b and d use the raw value.
    for (size_t i = 0; i + 1 < n; ++i) {
        p[i].b = (p[i + 1].y - p[i].y) / p[i].d - p[i].d * (p[i + 1].c + 2.0 * p[i].c);
        p[i].d = (p[i + 1].c - p[i].c) / p[i].d;
        p[i].c = 3.0 * p[i].c;
    }
    p[n - 1].c = 3.0 * p[n - 1].c;
    // The last point carries on the cubic of the piece before it, so extrapolation to the right
    // joins smoothly.
    p[n - 1].d = p[n - 2].d;
}

double Spline::Funktionswert(const Stelle& s) const
{
    if (m_points.size() < 2)
        return 0.0;
    const double x = s.Wert();
    // Without extrapolation the curve stays flat at the end point's y, which matches a derivative
    // of 0 outside.
    if (!m_extrapolate) {
        if (m_points.front().x > x)
            return m_points.front().y;
        if (m_points.back().x < x)
            return m_points.back().y;
    }
    const Splinestuetzstelle& p = m_points[PieceIndex(m_points, x)];
    const double t = x - p.x;
    return p.y + t * (p.b + t * (p.c + t * p.d));
}

FunktionPtr Spline::Ableitung() const
{
    return std::make_shared<Splineableitung>(m_points, m_extrapolate, 1);
}

std::unique_ptr<Funktion> Spline::Clone() const
{
    return std::make_unique<Spline>(*this);
}

// --- Splineableitung ---

Splineableitung::Splineableitung(std::vector<Spline::Splinestuetzstelle> points, bool extrapolate, int order)
    : m_points(std::move(points)), m_extrapolate(extrapolate), m_order(order)
{
}

double Splineableitung::Funktionswert(const Stelle& s) const
{
    if (m_points.size() < 2)
        return 0.0;
    const double x = s.Wert();
    if (OutsideWithoutExtrapolation(m_points, m_extrapolate, x))
        return 0.0;
    const Spline::Splinestuetzstelle& p = m_points[PieceIndex(m_points, x)];
    const double t = x - p.x;
    // The cases differentiate y + b t + c t^2 + d t^3. The side of s plays no part: at an inner
    // support point the piece to the right answers, which shows at order 3, where neighbouring
    // pieces can differ.
    switch (m_order) {
    case 1:
        return p.b + t * (2.0 * p.c + t * 3.0 * p.d);
    case 2:
        return 2.0 * p.c + 6.0 * p.d * t;
    case 3:
        return 6.0 * p.d;
    default:
        return 0.0;
    }
}

FunktionPtr Splineableitung::Ableitung() const
{
    // From order 4 on the value is 0, so the count stops there.
    return std::make_shared<Splineableitung>(m_points, m_extrapolate, std::min(m_order + 1, 4));
}

std::unique_ptr<Funktion> Splineableitung::Clone() const
{
    return std::make_unique<Splineableitung>(*this);
}

} // namespace KSFkt
