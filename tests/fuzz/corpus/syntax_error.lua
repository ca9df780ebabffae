width = = 640
