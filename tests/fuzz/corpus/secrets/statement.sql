-- don't log this
SET PASSWORD FOR u = _utf8mb4'S3cret'