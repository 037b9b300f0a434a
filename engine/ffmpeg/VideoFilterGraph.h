#pragma once

// A libavfilter graph from a picture source through a chain of filters to a
// sink, shared by every place that filters decoded pictures.
#include <string>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

namespace tarnwick {

// Connects buffer (for pictures like frame) -> chain -> buffersink in graph
// and configures it. Returns an empty text, or what went wrong for the user
// (the graph is then not usable).
std::string ConnectVideoFilters(AVFilterGraph* graph, const AVFrame* frame, const std::string& chain,
                                AVFilterContext** source, AVFilterContext** sink);

} // namespace tarnwick
