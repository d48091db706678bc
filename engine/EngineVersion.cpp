// Stroke files written by this engine carry format version 3.
namespace engine {
extern const int kStrokeFileVersion = 3;
}
