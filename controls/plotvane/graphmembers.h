/*
 * Holds string constants, each spelled exactly like its own identifier. Being inline, each has one
 * definition shared by the sources that include the header. They are arrays, so sizeof counts the
 * terminating zero, and == between two of them compares addresses, not text. Changing a spelling
 * changes the store key made from it, so a value kept under the old key would no longer be found.
 */
#pragma once
// The graph's member names, written once: the setters announce under them and the store's keys are
// made of them.

namespace plotvane::member {

inline constexpr char BackColor[] = "BackColor";
inline constexpr char Style[] = "Style";
inline constexpr char Appearance[] = "Appearance";
inline constexpr char NumDataSets[] = "NumDataSets";
inline constexpr char NumDataPoints[] = "NumDataPoints";
inline constexpr char DataSetStyle[] = "DataSetStyle";
inline constexpr char DataSetColor[] = "DataSetColor";
// Unlike the DataSet names around it, this belongs to the whole graph: PlotTrace reads it from the
// settings, not from a set's row.
inline constexpr char DataRevColor[] = "DataRevColor";
inline constexpr char DataSetLineStyle[] = "DataSetLineStyle";
inline constexpr char DataSetNumber[] = "DataSetNumber";
inline constexpr char DataPointNumber[] = "DataPointNumber";
inline constexpr char XValue[] = "XValue";
inline constexpr char YValue[] = "YValue";
inline constexpr char Xmin[] = "Xmin";
inline constexpr char Xmax[] = "Xmax";
inline constexpr char Ymin[] = "Ymin";
inline constexpr char Ymax[] = "Ymax";
inline constexpr char DataSetLineWidth[] = "DataSetLineWidth";
inline constexpr char DataSetBarColor[] = "DataSetBarColor";
inline constexpr char DrawMedian[] = "DrawMedian";
inline constexpr char DataPointsToDisplay[] = "DataPointsToDisplay";
inline constexpr char DrawMin[] = "DrawMin";
inline constexpr char DrawMax[] = "DrawMax";
inline constexpr char LoopGraph[] = "LoopGraph";
inline constexpr char DrawAve[] = "DrawAve";
inline constexpr char DrawAveDeviation[] = "DrawAveDeviation";
// Degree and Sigmas are kept per set; zero or less draws no curve and no lines.
inline constexpr char Degree[] = "Degree";
inline constexpr char Sigmas[] = "Sigmas";
inline constexpr char DrawYGrid[] = "DrawYGrid";
inline constexpr char DrawAxes[] = "DrawAxes";
// A spacing of zero or less turns the ticks of that axis off.
inline constexpr char XTicSpacing[] = "XTicSpacing";
inline constexpr char XTicHeight[] = "XTicHeight";
inline constexpr char YTicSpacing[] = "YTicSpacing";
inline constexpr char YTicWidth[] = "YTicWidth";
inline constexpr char DrawXGrid[] = "DrawXGrid";
inline constexpr char NumYGridLines[] = "NumYGridLines";
inline constexpr char NumXGridLines[] = "NumXGridLines";
inline constexpr char YGridColor[] = "YGridColor";
inline constexpr char XGridColor[] = "XGridColor";

}  // namespace plotvane::member
