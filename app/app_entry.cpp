extern "C" __attribute__((visibility("default"))) int kestro_app_main()
{
    return 0;
}
