#pragma once
// Event series: the liquid-handler events of one sensor (multi-sensor line)
// or of the classic instrument, with how they are drawn along a time axis
// and their stream blocks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/stream/Stream.h"
#include "import/events/EventChart.h"
#include "import/events/LiqPgrmEvent.h"

namespace kelvix {

inline constexpr std::uint16_t kLiqHndlrInfoBlockID = 2324;
inline constexpr std::uint16_t kLiqHndlrSeriesBlockID = 4323;
inline constexpr std::uint16_t kLiqPgrmEventBlockID = 4324;
inline constexpr std::uint16_t kLiqPgrmEventListBlockID = 4325;

inline constexpr int kNordaPointSeriesTag = -123;
inline constexpr int kClassicPointSeriesTag = -122;

// Dead pump volume of multi-sensor series made by this program.
inline constexpr double kDefaultDeadPumpVolumeUl = 10.0;

// "2.5 ml/min", "50 ul/min": a pump speed given in ml/min.
std::string PumpSpeedText(double Speed);

class TCustomLiqHndlrEventSeries : public IPointSeriesEvents {
public:
    TCustomLiqHndlrEventSeries() = default;
    ~TCustomLiqHndlrEventSeries() override = default;
    TCustomLiqHndlrEventSeries(const TCustomLiqHndlrEventSeries&) = delete;
    TCustomLiqHndlrEventSeries& operator=(const TCustomLiqHndlrEventSeries&) = delete;

    // Settings (stored in the series block as far as each kind stores them).
    TColor FFinalItemColor = clRed;
    bool FShowPumpEvents = false;
    bool FShowPortFilledEvents = false;
    bool FShowFillTubeStartedEvents = false;
    bool FShowFillTubeStoppedEvents = false;
    bool FShowRinseEvents = false;
    bool FShowAddInPortEvents = false;
    TColor FRinseColor = clYellow;
    TSeriesPointerStyle FRinsePointer = TSeriesPointerStyle::psCircle;
    TSeriesPointerStyle FFinalItemPointer = TSeriesPointerStyle::psRectangle;

    bool ShowMarkerText() const { return FShowMarkerText; }
    virtual void SetShowMarkerText(bool Value);
    virtual void SetVisible(bool Value);
    virtual bool Visible() const { return FSeriesVisible; }
    virtual bool HasSeriesValues() const = 0;
    virtual TEventPointSeries* DefaultLineSeries() const = 0;

    TSeriesPointerStyle PointSeriesGetPointerStyle(TEventPointSeries& Sender, int ValueIndex) override;
    std::string PointSeriesGetMarkText(TEventPointSeries& Sender, int ValueIndex) override;
    void PointSeriesBeforeDrawValues(TEventPointSeries& Sender) override;
    void PointSeriesAfterDrawValues(TEventPointSeries& Sender) override;

    // Detaches the point series from their charts, removes their points and
    // frees the events.
    virtual void Clear() = 0;
    virtual void SetChart(IEventChart* AParentChart) = 0;
    // Replaces the events and the stored settings by a series block. With
    // AddEventsToSeries every event also gets its point.
    virtual void ReadFromStream(TStream& Stream, bool AddEventsToSeries) = 0;
    virtual void WriteToStream(TStream& Stream) const = 0;
    // x = (event time - TimeOffset) * TimeScale for every point.
    virtual void UpdateXValues();

    virtual int Count() const = 0;
    double TimeOffset() const { return FTimeOffset; }
    void SetTimeOffset(double Value) { FTimeOffset = Value; }
    double TimeScale() const { return FTimeScale; }
    void SetTimeScale(double Value) { FTimeScale = Value; }
    bool DrawingValues() const { return FDrawingValues; }

    // Same settings and events as Source, by way of its stream form; Source
    // must be of the same kind.
    void CopyFrom(const TCustomLiqHndlrEventSeries& Source);

protected:
    virtual TDateTime EventTime(int Index) const = 0;
    virtual TSeriesPointerStyle EventPointerStyle(int Index) const = 0;
    virtual std::string EventText(int Index) const = 0;
    virtual std::vector<TEventPointSeries*> PointSeriesList() const = 0;

    double EventX(int Index) const { return (EventTime(Index) - FTimeOffset) * FTimeScale; }
    void SetUpPointSeries(TEventPointSeries& Series, int Tag);
    static void ReadEventListHeader(TStream& Stream);
    static void WriteEventListHeader(std::int32_t Count, TStream& Stream);

    double FTimeOffset = 0.0;
    double FTimeScale = 1.0;
    bool FShowMarkerText = false;
    bool FDrawingValues = false;
    bool FSeriesVisible = true;
};

class TNordaLiqHndlrEventSeries : public TCustomLiqHndlrEventSeries {
public:
    explicit TNordaLiqHndlrEventSeries(double ADeadPumpVolumeUl);
    ~TNordaLiqHndlrEventSeries() override;

    TColor FStitchColor = clBlack;
    TColor FStartPumpColor = clGreen;
    TColor FStopPumpColor = clRed;
    TSeriesPointerStyle FStopPumpPointer = TSeriesPointerStyle::psLeftTriangle;
    TSeriesPointerStyle FStartPumpPointer = TSeriesPointerStyle::psRightTriangle;
    TSeriesPointerStyle FPortFilledPointer = TSeriesPointerStyle::psStar;
    TSeriesPointerStyle FFillTubeStartedPointer = TSeriesPointerStyle::psDiamond;
    TSeriesPointerStyle FFillTubeStoppedPointer = TSeriesPointerStyle::psDiamond;
    double FDeadPumpVolumeUl;

    bool HasSeriesValues() const override;
    TEventPointSeries* DefaultLineSeries() const override { return FPointSeries.get(); }
    void Clear() override;
    void AddEvent(const TNordaLiqPgrmEvent& AnEvent);
    void SetChart(IEventChart* AParentChart) override;
    void ReadFromStream(TStream& Stream, bool AddEventsToSeries) override;
    void WriteToStream(TStream& Stream) const override;

    int Count() const override { return static_cast<int>(FEvents.size()); }
    const TNordaLiqPgrmEvent& Event(int Index) const;
    const std::vector<TNordaLiqPgrmEvent>& Events() const { return FEvents; }

protected:
    TDateTime EventTime(int Index) const override { return Event(Index).EventTime; }
    TSeriesPointerStyle EventPointerStyle(int Index) const override;
    std::string EventText(int Index) const override;
    std::vector<TEventPointSeries*> PointSeriesList() const override { return {FPointSeries.get()}; }

private:
    TColor EventColor(const TNordaLiqPgrmEvent& AnEvent) const;
    void ClearEvents();

    std::vector<TNordaLiqPgrmEvent> FEvents;
    std::unique_ptr<TEventPointSeries> FPointSeries;
};

// An owning list of point series, one per chart a classic series is shown in.
class TLineSeriesList {
public:
    // Creates a point series, attaches it to the chart and appends it.
    TEventPointSeries& AddSeries(IEventChart* ParentChart);
    int Count() const { return static_cast<int>(FItems.size()); }
    TEventPointSeries& Items(int Index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TEventPointSeries>> FItems;
};

class TLiqHndlrEventSeries : public TCustomLiqHndlrEventSeries {
public:
    TLiqHndlrEventSeries();
    ~TLiqHndlrEventSeries() override;

    TColor FMoveToColor = clSilver;
    TColor FPumpColor = clGreen;
    bool FShowMoveToEvents = true;
    TSeriesPointerStyle FMoveToPointer = TSeriesPointerStyle::psRightTriangle;
    TSeriesPointerStyle FPumpPointer = TSeriesPointerStyle::psDownTriangle;

    bool HasSeriesValues() const override;
    TEventPointSeries* DefaultLineSeries() const override;
    void Clear() override;
    void AddEvent(const TLiqPgrmEvent& AnEvent);
    // Adds a point series for a chart that has none of this series yet.
    void SetChart(IEventChart* AParentChart) override;
    void ReadFromStream(TStream& Stream, bool AddEventsToSeries) override;
    void WriteToStream(TStream& Stream) const override;

    int Count() const override { return static_cast<int>(FEvents.size()); }
    const TLiqPgrmEvent& Event(int Index) const;
    const std::vector<TLiqPgrmEvent>& Events() const { return FEvents; }
    const TLineSeriesList& SeriesList() const { return FSeriesList; }

protected:
    TDateTime EventTime(int Index) const override { return Event(Index).DoneTime; }
    TSeriesPointerStyle EventPointerStyle(int Index) const override;
    std::string EventText(int Index) const override;
    std::vector<TEventPointSeries*> PointSeriesList() const override;

private:
    TColor EventColor(const TLiqPgrmEvent& AnEvent) const;
    void ClearEvents();

    std::vector<TLiqPgrmEvent> FEvents;
    TLineSeriesList FSeriesList;
};

// An owning list of event series; for the multi-sensor line, series i - 1
// belongs to sensor i.
class TCustomLiqHndlrEventSeriesList {
public:
    TCustomLiqHndlrEventSeries& Add(std::unique_ptr<TCustomLiqHndlrEventSeries> Series);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomLiqHndlrEventSeries& Items(int Index) const;
    void Delete(int Index);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TCustomLiqHndlrEventSeries>> FItems;
};

}  // namespace kelvix
