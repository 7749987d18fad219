#pragma once
// The cast shadow of a polygon: one face per edge, between the edge and the edge moved by the
// shadow offset. The caller supplies the polygon and the output device through the visitors.

// The polygon whose shadow is drawn.
class CShadowVisitorPolygon {
public:
    CShadowVisitorPolygon() = default;
    CShadowVisitorPolygon(const CShadowVisitorPolygon&) {}
    CShadowVisitorPolygon& operator=(const CShadowVisitorPolygon&) { return *this; }
    virtual ~CShadowVisitorPolygon();

    virtual int GetEdgeCount() = 0;
    // The end points of the edge with the (0-based) index.
    virtual void GetEdge(int index, double& x1, double& y1, double& x2, double& y2) = 0;
    // Whether a moved corner belongs to the shadow face.
    virtual bool IncludePoint(double x, double y) = 0;
    // 0: no shadow is drawn.
    virtual int GetPolygonMode() = 0;
};

// The device the faces are drawn on.
class CShadowVisitorGrafik {
public:
    CShadowVisitorGrafik() = default;
    CShadowVisitorGrafik(const CShadowVisitorGrafik&) {}
    CShadowVisitorGrafik& operator=(const CShadowVisitorGrafik&) { return *this; }
    virtual ~CShadowVisitorGrafik();

    virtual void Begin() = 0;
    virtual void AddPoint(double x, double y) = 0;
    virtual int GetGraphicsMode() = 0;
    // Called after a face when polygon mode times graphics mode is 1.
    virtual void Finish() = 0;
};

// Draws nothing for a null visitor, a length of 0 or a polygon mode of 0. The angle is in
// degrees, counted from the positive x axis towards the positive y axis.
void DrawShadow(CShadowVisitorPolygon* polygon, CShadowVisitorGrafik* grafik, double angle,
                double length);
