// Under ThreadSanitizer: OpenCV's picture reading goes through GDAL, whose own mutexes are
// taken in both orders, and its filters run on TBB's threads, whose teardown TSan reports;
// neither touches this library's data. Linked into the test programs that read pictures
// with OpenCV.
extern "C" const char *__tsan_default_suppressions()
{
    return "deadlock:libgdal.so\nrace:libtbb.so\n";
}
