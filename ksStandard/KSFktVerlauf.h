#pragma once
// Function nodes that carry data of their own: a curve put together from segments (Verlauf), a
// polynomial of fixed degree (Polynom) and the cubic interpolating spline through a set of
// points (Spline). Copies share the segment functions and term nodes of their source.
#include "ksStandard/KSFkt.h"

#include <cstdint>
#include <vector>

namespace KSFkt {

// A curve of segments: the segment that starts at a support point runs to the next one (the last
// to the end abscissa); its value at x is the segment function at x minus the support point's
// abscissa, plus the support point's offset. Support points are expected in ascending order.
class Verlauf : public Funktion {
public:
    struct Stuetzstelle {
        double abscissa;
        double offset;
        FunktionPtr segment;
    };

    Verlauf(double startAbscissa, double endAbscissa);

    // Appends a support point whose offset continues the last segment at x.
    void AddStuetzstelle(double x, FunktionPtr f);
    void AddStuetzstelle(double x, double y, FunktionPtr f);

    const std::vector<Stuetzstelle>& GetStuetzstellen() const { return m_points; }
    double GetEnde() const { return m_end; }

    bool IstZulaessig(const Stelle& s) const override;
    // Same support points and end; each segment differentiated, offsets 0.
    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
    void CalcZulaessigMinX(double& m) const override;
    void CalcZulaessigMaxX(double& m) const override;

private:
    // The support point whose segment holds s, or null left of the first one.
    const Stuetzstelle* SegmentFor(const Stelle& s) const;

    std::vector<Stuetzstelle> m_points;
    double m_end;
};

// A polynomial of degree n: n + 1 terms, term i the product of its coefficient and x^(n - i).
class Polynom : public Funktion {
public:
    // A degree below -1 acts as -1: a polynomial without terms, 0 everywhere.
    explicit Polynom(long degree);

    long Grad() const { return static_cast<long>(m_terms.size()) - 1; }
    // Indexes outside 0..n are ignored (SetKoeffizient) or give 0.0 (Koeffizient).
    void SetKoeffizient(long i, double c);
    double Koeffizient(long i) const;

    // The polynomial of degree n - 1 of the derivative.
    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    bool HasTerm(long i) const { return i >= 0 && i < static_cast<long>(m_terms.size()); }

    std::vector<Produkt> m_terms;
};

// The cubic spline (Forsythe, Malcolm and Moler) through the support points, each with the
// coefficients b, c, d of the piece that starts there.
class Spline : public Funktion {
public:
    struct Splinestuetzstelle {
        double x;
        double y;
        double b;
        double c;
        double d;
    };

    Spline() = default;

    // Adds the points to those held, then sorts, cleans and recomputes every coefficient.
    // Points whose x or y is not finite are dropped.
    void SetStuetzstellen(const std::vector<Punkt>& points);
    std::vector<double> Stuetzstellen() const;
    void SetExtrapolieren(bool on) { m_extrapolate = on; }
    bool GetExtrapolieren() const { return m_extrapolate; }
    const std::vector<Splinestuetzstelle>& GetSplinedaten() const { return m_points; }

    // Piece by piece; 0 outside the points when extrapolation is off.
    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    void SortiereUndBereinigePunkte();
    void ErzeugeSplinedaten();

    std::vector<Splinestuetzstelle> m_points;
    bool m_extrapolate = false;
};

// The k-th derivative of a spline's pieces (k >= 1); 0 outside the points when the spline does
// not extrapolate.
class Splineableitung : public Funktion {
public:
    Splineableitung(std::vector<Spline::Splinestuetzstelle> points, bool extrapolate, int order);

    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    std::vector<Spline::Splinestuetzstelle> m_points;
    bool m_extrapolate;
    int m_order;
};

} // namespace KSFkt
