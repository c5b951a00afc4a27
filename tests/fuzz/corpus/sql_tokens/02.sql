SELECT a /* from x */, b -- where y
FROM t # limit 1
WHERE a > 0